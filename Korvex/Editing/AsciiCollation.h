#pragma once

#include <QStringView>

#include <array>
#include <cstdint>
#include <optional>

struct UCollator;

// A natural-order collator's order over texts of ASCII characters, read off the
// collator once and then applied without it, at a small part of the cost of its
// sort keys. Two covered texts compare here exactly as the collator compares
// them, equal exactly where it finds them equal.
//
// It holds where the collator maps each covered character to one collation
// element of its own (no contraction or expansion among ASCII characters), all
// with one secondary weight, and reads runs of ASCII digits by their value. A
// character the collator treats otherwise is not covered; a collator whose
// settings change the order of the levels (variable weighting, case first, a
// case level) gives no table at all. Immutable once made: any thread.
class AsciiCollation {
public:
    // The table of a collator opened by NaturalCollator::open, or nothing when the
    // collator orders ASCII texts in a way the table cannot say.
    static std::optional<AsciiCollation> of(const UCollator* collator);

    // Whether every character of `text` is one the table orders.
    bool covers(QStringView text) const;
    // The first eight bytes of the text's primary weights, the first byte highest,
    // zeros after its end: texts with unequal heads compare as their heads do.
    // Covered texts only.
    std::uint64_t head(QStringView text) const;
    // Negative, zero or positive as `a` orders before, with or after `b`.
    // Covered texts only.
    int compare(QStringView a, QStringView b) const;
    // Where a common start of texts may be cut off without changing their order:
    // `length` or less, never inside a run of digits. `text` is one of the texts.
    static qsizetype cutBefore(QStringView text, qsizetype length);

private:
    enum class Kind : std::uint8_t { Uncovered, Ignorable, Digit, Weighted };
    struct Weights {
        Kind kind = Kind::Uncovered;
        std::uint8_t primary = 0;  // rank among the primary weights, from 1
        std::uint8_t tertiary = 0; // rank among the tertiary weights
    };
    class PrimaryReader;

    std::array<Weights, 128> m_weights{};
    // The primary rank of every run of digits, between those of the characters.
    std::uint8_t m_digitRun = 0;
    // Whether every ASCII character is covered.
    bool m_coversAscii = false;
};
