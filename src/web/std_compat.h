#pragma once

// Forced into every file of the browser build (-include): Debian's emscripten
// ships a libc++ without std::make_unique_for_overwrite and
// make_shared_for_overwrite, which the core uses for its record, file and
// metadata buffers. The same thing is supplied here so the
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

// A shared_ptr of an array deletes it with delete[].
template <class T>
    requires is_unbounded_array_v<T>
shared_ptr<T> make_shared_for_overwrite(size_t n) {
    return shared_ptr<T>(new remove_extent_t<T>[n]);
}

}  // namespace std
#endif
