#pragma once

// Forced into every file of the browser build (-include): Debian's emscripten
// ships a libc++ without std::make_unique_for_overwrite, which the core uses
// for its record and file buffers. The same thing is supplied here so the
// core's sources stay as they are for every other compiler.

#include <cstddef>
#include <memory>
#include <type_traits>
#include <version>

#ifndef __cpp_lib_smart_ptr_for_overwrite
namespace std {

template <class T>
    requires is_unbounded_array_v<T>
unique_ptr<T> make_unique_for_overwrite(size_t n) {
    return unique_ptr<T>(new remove_extent_t<T>[n]);
}

template <class T>
    requires(!is_array_v<T>)
unique_ptr<T> make_unique_for_overwrite() {
    return unique_ptr<T>(new T);
}

}  // namespace std
#endif
