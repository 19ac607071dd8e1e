// The digest that stands for values in the resource identifiers of the
// events' outputs; private to the library.
#ifndef V0SEED_QUAKEML_DIGEST_H
#define V0SEED_QUAKEML_DIGEST_H

#include <string>

namespace v0seed {
namespace detail {

// 16 hexadecimal digits of the 64-bit FNV-1a hash of the text: the same text
// always gives the same digest.
std::string digest(const std::string& text);

}  // namespace detail
}  // namespace v0seed

#endif  // V0SEED_QUAKEML_DIGEST_H
