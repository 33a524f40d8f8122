#pragma once
// Every string of the string table by name, so code says which message it reports
// (`Status(msg::PointsColinear)`) and the number lives only in the table.

namespace orvel::msg {
#define ORVEL_STRING(id, name, text) inline constexpr int name = id;
#include "core/base/string_table.def"
#undef ORVEL_STRING
}  // namespace orvel::msg
