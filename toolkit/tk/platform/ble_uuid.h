#pragma once

#include "tk/export.h"

#include <QString>

#include <optional>

namespace tk {

// Service UUIDs as the Bluetooth LE plugins exchange them: lower-case text, a 128-bit UUID in the
// 8-4-4-4-12 form, or a UUID of the Bluetooth base form (xxxxxxxx-0000-1000-8000-00805f9b34fb) in
// its short form of 4 digits (when the first four are zero) or 8 digits.

// The canonical text of `text` (any case, short or long form, braces allowed); none when it is not
// a UUID.
TK_EXPORT std::optional<QString> normalizedServiceUuid(const QString &text);

// The 128-bit form of a valid UUID text (short forms expanded on the base UUID); none otherwise.
TK_EXPORT std::optional<QString> fullServiceUuid(const QString &text);

} // namespace tk
