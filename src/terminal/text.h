// Making outside text safe to print, and cutting it to a width.
//
// These functions are the only road by which text from outside (file
// contents, file names, error texts, converted documents) reaches the
// screen, so each of them first sanitises: C0 and C1 controls and DEL become
// "·", NUL disappears, and bytes that are not valid UTF-8 become U+FFFD. A
// raw control or stray byte could otherwise start an escape sequence in the
// terminal. Widths are measured with textwidth, the same measure the editor
// geometry and the renderers use.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace terminal {

// Text made printable: NUL removed, tab kept, other C0 controls, DEL and the
// C1 controls (U+0080..U+009F) turned into "·", invalid UTF-8 bytes into
// U+FFFD. Everything else is kept.
std::string SanitizeControls(std::string_view text);

// Fits text into width cells by cutting the end and adding "…". Tabs become
// two spaces. A wide character that does not fit is left out, so the result
// may be one cell narrower than width.
std::string Clip(std::string_view text, int width);

// Fits text into width cells by cutting the start ("…" first). Tabs are kept
// and count one cell each.
std::string ClipTail(std::string_view text, int width);

// Fits text into width cells, keeping up to tail cells of its end after the
// "…"; falls back to Clip when tail < 1 or width < tail + 2.
std::string ClipMiddle(std::string_view text, int width, int tail);

// A one-line message fitted into width cells so that its end still shows.
// Failure messages quote a path before their reason ("Save failed: open
// /long/path: Permission denied"): when the text is too wide, its longest
// word (a path, when one contains "/") first loses its middle to "…"; only
// what still does not fit is then cut at the end, as by Clip.
std::string FitMessage(std::string_view text, int width);

// Clip, then padded with spaces to exactly width cells.
std::string Fill(std::string_view text, int width);

// Removes the colour, cursor and erase sequences the program writes itself
// (ESC [ digits/semicolons letter), so rendered lines can be measured or
// searched as plain text.
std::string StripANSI(std::string_view text);

// The start of a line that carries the program's own colour sequences, cut
// to at most `width` cells: the sequences met before the cut are kept whole
// (they take no cell), so the kept text looks as drawn; nothing marks the
// cut. The text must already be printable (a rendered preview line).
// `cells`, when given, receives the width kept.
std::string CutStyled(std::string_view text, int64_t width, int64_t* cells = nullptr);

// The sequence that sets the terminal window title. Controls are removed from
// the title so it cannot end the sequence early.
std::string SetTitle(std::string_view title);

// The sequence that moves the cursor to a 1-based row and column.
std::string MoveTo(int64_t row, int64_t col);

}  // namespace terminal
