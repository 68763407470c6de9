// The bytes a terminal sends for the keys the tests press.
#pragma once

namespace testkeys {

constexpr char kUp[] = "\x1b[A";
constexpr char kDown[] = "\x1b[B";
constexpr char kRight[] = "\x1b[C";
constexpr char kLeft[] = "\x1b[D";
constexpr char kEnd[] = "\x1b[F";
// The number after the semicolon is one plus the held modifiers, where Shift counts 1, Alt 2 and
// Ctrl 4: Shift alone gives 2, Ctrl+Alt gives 7.
constexpr char kShiftUp[] = "\x1b[1;2A";
constexpr char kShiftDown[] = "\x1b[1;2B";
constexpr char kShiftRight[] = "\x1b[1;2C";
constexpr char kShiftLeft[] = "\x1b[1;2D";
constexpr char kPageDown[] = "\x1b[6~";
constexpr char kEnter[] = "\r";
// The arrow sequences start with this same byte, so it is a prefix of each of them.
constexpr char kEscape[] = "\x1b";
constexpr char kBackspace[] = "\x7f";
constexpr char kCtrlEnter[] = "\x1b[13;5u";
constexpr char kDocumentEnd[] = "\x1b[1;6B";  // Ctrl+Shift+Down
constexpr char kCtrlAltUp[] = "\x1b[1;7A";
constexpr char kCtrlAltDown[] = "\x1b[1;7B";
// Ctrl with a letter sends the letter's low five bits: C is 0x43, which leaves 0x03.
constexpr char kCtrlC[] = "\x03";
constexpr char kCtrlD[] = "\x04";
constexpr char kCtrlF[] = "\x06";
constexpr char kCtrlG[] = "\x07";
constexpr char kCtrlH[] = "\x08";
constexpr char kCtrlL[] = "\x0c";
constexpr char kCtrlO[] = "\x0f";
constexpr char kCtrlQ[] = "\x11";
constexpr char kCtrlR[] = "\x12";
constexpr char kCtrlS[] = "\x13";
constexpr char kCtrlT[] = "\x14";
constexpr char kCtrlW[] = "\x17";
constexpr char kCtrlZ[] = "\x1a";

}  // namespace testkeys
