#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace fuzz {

// Reads a fuzzer's input front to back; past its end every byte reads as 0,
// so any input, however short, means something.
class Input {
public:
    Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}

    bool Empty() const { return at_ >= size_; }
    std::size_t Left() const { return Empty() ? 0 : size_ - at_; }
    std::uint8_t Byte() { return Empty() ? 0 : data_[at_++]; }
    std::uint16_t Word() { return std::uint16_t(Byte() | Byte() << 8); }
    bool Bit() { return Byte() & 1; }
    std::string Rest() {
        std::string rest(reinterpret_cast<const char*>(data_) + at_, Left());
        at_ = size_;
        return rest;
    }

private:
    const std::uint8_t* data_;
    std::size_t size_;
    std::size_t at_ = 0;
};

// A small deterministic generator (splitmix64) for choices that need not be
// the fuzzer's to make, seeded from the input so that a finding replays.
class Random {
public:
    explicit Random(std::uint64_t seed) : state_(seed) {}
    static Random From(const std::uint8_t* data, std::size_t size) {
        std::uint64_t hash = 1469598103934665603ull;  // FNV-1a
        for (std::size_t i = 0; i < size; ++i) hash = (hash ^ data[i]) * 1099511628211ull;
        return Random(hash);
    }

    std::uint64_t Next() {
        std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    std::uint64_t Below(std::uint64_t bound) { return bound == 0 ? 0 : Next() % bound; }
    bool OneIn(std::uint64_t n) { return Below(n) == 0; }

private:
    std::uint64_t state_;
};

// A property that failed: said on stderr, then a crash that libFuzzer keeps.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "\nfuzz: %s\n", what.c_str());
    std::abort();
}

inline std::string Hex(const std::string& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        if (!text.empty()) text += ' ';
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

}  // namespace fuzz
