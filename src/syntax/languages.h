// Which language a file is written in: the one table of file types.
#pragma once

#include <string_view>

namespace syntax {

// A language with a grammar (opaque; the package keeps one of each for the
// whole run, so pointers to them stay valid).
class Language;

// The language of a file: by its lower-cased extension (the text from the
// last "." on, when no "/" or "\" follows it), or, for a name without one, by
// the interpreter its first line names ("#!/bin/sh", "#!/usr/bin/env
// python3"). Null when neither is known.
const Language* LanguageForFile(std::string_view filename, std::string_view firstLine);

// By a lower-cased extension with its dot (".py").
const Language* LanguageForExtension(std::string_view extension);

// By a word such as the info word of a markdown code fence: a language's
// name or alias ("python", "golang", "c++"), else an extension without its
// dot ("py", "rs"). Letter case does not matter.
const Language* LanguageForWord(std::string_view word);

// The extension files of the language usually have (".py"), the one
// LanguageForExtension knows it by.
std::string_view MainExtension(const Language& language);

// The language's name for people ("Python").
std::string_view DisplayName(const Language& language);

}  // namespace syntax
