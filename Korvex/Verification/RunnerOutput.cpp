/*
 * Turns a string into UTF-8, ends it with a newline and sends it to the chosen standard stream.
 */
#include "RunnerOutput.h"

#include <cstdio>

namespace {

void writeLine(std::FILE* stream, const QString& text)
{
    // Callers pass text without a newline.
    QByteArray bytes = text.toUtf8();
    bytes.append('\n');
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stream);
    std::fflush(stream);
}

} // namespace

void RunnerOutput::line(const QString& text)
{
    writeLine(stdout, text);
}

void RunnerOutput::errorLine(const QString& text)
{
    writeLine(stderr, text);
}
