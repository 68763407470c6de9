// The POSIX layer. Each facility has its own header in this folder; nothing
// outside src/platform/ calls termios, signals, process or trash APIs directly.
#pragma once
