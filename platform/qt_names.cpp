/*
 * The whole name is checked before decoding, so one malformed sequence turns every byte into a
 * Latin-1 character.
 */
#include "platform/qt_names.h"

#include "shell/utf8_names.h"

namespace parlivo {

QString NameText(std::string_view bytes) {
  const auto size = static_cast<qsizetype>(bytes.size());
  return IsWellFormedUtf8(bytes) ? QString::fromUtf8(bytes.data(), size)
                                 : QString::fromLatin1(bytes.data(), size);
}

}  // namespace parlivo
