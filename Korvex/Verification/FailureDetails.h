#pragma once

#include <QList>
#include <QRectF>
#include <QString>

// The printed forms of values in the self-tests' failure details.
namespace FailureDetails {

// The shortest decimal form that reads back to the same value, with at least one
// decimal ("14.0", "198.5").
QString decimal(double value);
// Numbers in that form as "[198.0, 199.0]".
QString decimalList(const QList<double>& values);
// A rectangle as "(x, y, width, height)" in that form.
QString frame(const QRectF& rect);
// The text as a double-quoted literal with quotes, backslashes and control
// characters escaped, so that white space differences show in a failure line.
QString quoted(const QString& text);

} // namespace FailureDetails
