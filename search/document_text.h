// Documents read with today's text (PDF, Word, OpenDocument, EPUB, HTML):
// which names are read as documents, their text opened through the drive,
// whose reading program the chat waits for pumping, and that text made into
// the loaded text, its pages kept for the file's lines.
#pragma once

#include <memory>
#include <string_view>

#include "shell/chat_state.h"

namespace parlivo {

// Whether any file is read as a document: with today's text only.
bool ReadsDocuments(TextRule rule);
// Whether a file of this name is read as a document.
bool ReadAsDocument(TextRule rule, std::string_view name);

// Opens CurrentFile as a document's text, waiting for the reading program by `wait`.
int OpenDocumentText(ChatState& state, const ReadWait& wait, std::unique_ptr<ReadFile>& file);

// Cleans the document's text in TextBuffer as today's text is cleaned; the
// form feeds that begin a PDF's pages are taken out and kept in LoadedOrigin
// as the lines the pages begin with.
void CleanDocumentText(ChatState& state);

}  // namespace parlivo
