// The HTML reader over any page.
// Input: a limit byte, then the page's bytes.
#include "extract/extraction.h"
#include "fuzz_document_checks.h"

namespace {
bool prepared = [] {
  parlivo::extract::PrepareLibraries();
  return true;
}();
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace parlivo;
  fuzz::InputReader input(data, size);
  const std::size_t limit = 1 + static_cast<std::size_t>(input.Byte()) * 120;
  fuzz::CheckExtraction(extract::ReadDocument(document::Format::kHtml, input.Rest(), limit), limit, false);
  return 0;
}
