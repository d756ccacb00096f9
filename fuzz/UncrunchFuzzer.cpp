// The image decoder, given any bytes and length and a target of any size.
//
// The first two bytes are the target's size, the rest is the image. Both live
// in heap blocks of exactly their size, so that AddressSanitizer stops any
// read past the length and any write past the target. A larger target must
// then begin with what the smaller one got: the decoder drops what falls past
// the end and nothing before it.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "FuzzInput.h"
#include "screen/Uncrunch.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::Input in(data, size);
    const std::size_t targetSize = in.Word();
    const std::size_t length = std::min<std::size_t>(in.Left(), 0xFFFF);

    const auto image = std::make_unique<std::uint8_t[]>(length);
    std::copy_n(data + (size - in.Left()), length, image.get());
    const auto target = std::make_unique<std::uint8_t[]>(targetSize);
    std::fill_n(target.get(), targetSize, std::uint8_t(0xA5));
    UncrunchImage(image.get(), std::span(target.get(), targetSize), std::uint16_t(length));

    const std::size_t largerSize = targetSize + 1 + targetSize % 997;
    const auto larger = std::make_unique<std::uint8_t[]>(largerSize);
    std::fill_n(larger.get(), largerSize, std::uint8_t(0xA5));
    UncrunchImage(image.get(), std::span(larger.get(), largerSize), std::uint16_t(length));
    if (!std::equal(target.get(), target.get() + targetSize, larger.get()))
        fuzz::Fail("a larger target got something else in the part both have");
    return 0;
}
