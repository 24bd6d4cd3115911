// A Markdown note as plain text: headings, emphasis, lists and block quotes
// lose their marks, links and images keep their text, code keeps its
// literal, HTML is left out. Each piece of text stands on the line of the
// note it stands on (a line end hidden in a code span, a tag or a link's title
// is kept, one made by a character reference is not), so that the plain
// text's lines count as the note's own. The end of a heading, a paragraph,
// a list item or a quote ends a sentence: a full stop is put there unless a
// mark that ends a sentence is there already.
#pragma once

#include <string>
#include <string_view>

namespace parlivo {

// Whether a name is a Markdown note's: it ends in .md or .markdown, in any case.
bool IsMarkdownName(std::string_view name);

// The plain text of a UTF-8 Markdown text, with LF line ends.
std::string MarkdownPlainText(std::string_view markdown);

}  // namespace parlivo
