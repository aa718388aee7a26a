#pragma once

#include <QString>
#include <QStringView>

#include <array>
#include <optional>

// What one row or hunk of a comparison shows. `delete_` is the case "delete"
// (a C++ keyword); its raw value is "delete".
enum class DiffKind { equal, insert, delete_, replace };

inline constexpr std::array<DiffKind, 4> allDiffKinds{DiffKind::equal, DiffKind::insert, DiffKind::delete_,
                                                       DiffKind::replace};

constexpr bool isDifference(DiffKind kind) { return kind != DiffKind::equal; }
QString rawValue(DiffKind kind);  // "equal", "insert", "delete", "replace"
std::optional<DiffKind> diffKindFromRawValue(QStringView raw);

// One side of a comparison.
enum class DiffSide { left, right };

QString rawValue(DiffSide side);  // "left", "right"
std::optional<DiffSide> diffSideFromRawValue(QStringView raw);
