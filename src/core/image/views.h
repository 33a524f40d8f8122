#pragma once
// Non-owning views of pixel rows: (pointer, width, height, stride), passed by value.
// Row y is counted from the bottom, as the bitmap stores it.

#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace orvel {

template <class T>
struct ImageView {
    T* data = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;  ///< bytes between rows

    bool empty() const { return data == nullptr || width <= 0 || height <= 0; }
    T* row(int y) const {
        return reinterpret_cast<T*>(reinterpret_cast<std::conditional_t<
                                        std::is_const_v<T>, const uint8_t*, uint8_t*>>(data) +
                                    stride * y);
    }
    T& at(int x, int y) const { return row(y)[x]; }
    operator ImageView<const T>() const { return {data, width, height, stride}; }
};

using View8 = ImageView<uint8_t>;
using ConstView8 = ImageView<const uint8_t>;

/// 24-bit rows: three bytes B, G, R per pixel.
struct Bgr {
    uint8_t b, g, r;
};
using View24 = ImageView<Bgr>;
using ConstView24 = ImageView<const Bgr>;

/// A one-bit plane: pixel x of a row is bit 7 − (x mod 8) of byte x / 8 (1 = set).
template <class B>
struct PlaneViewT {
    B* data = nullptr;
    int width = 0;
    int height = 0;
    ptrdiff_t stride = 0;

    bool empty() const { return data == nullptr || width <= 0 || height <= 0; }
    B* row(int y) const { return data + stride * y; }
    bool get(int x, int y) const { return (row(y)[x >> 3] >> (7 - (x & 7))) & 1; }
    void set(int x, int y, bool v) const
        requires(!std::is_const_v<B>)
    {
        B& byte = row(y)[x >> 3];
        const auto mask = static_cast<uint8_t>(0x80u >> (x & 7));
        byte = v ? static_cast<B>(byte | mask) : static_cast<B>(byte & ~mask);
    }
    operator PlaneViewT<const B>() const { return {data, width, height, stride}; }
};
using PlaneView = PlaneViewT<uint8_t>;
using ConstPlaneView = PlaneViewT<const uint8_t>;

}  // namespace orvel
