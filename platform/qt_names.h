// A name from the drive as a control shows it: decoded as UTF-8 when its
// bytes are well-formed UTF-8, otherwise one character per byte. Only what is
// shown changes; paths, index.dat and answers stay bytes.
#pragma once

#include <QString>
#include <string_view>

namespace parlivo {

QString NameText(std::string_view bytes);

}  // namespace parlivo
