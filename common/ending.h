#pragma once

namespace common {

// What follows printed text or a written field: the cursor stays, or the line ends.
enum class Ending { Stay, Line };

}  // namespace common
