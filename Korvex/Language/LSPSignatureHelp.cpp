/*
 * Builds the signature help text from the values the server sent.
 */
#include "LSPTypes.h"

#include <Korvex/Appearance/Localization.h>

QString LSPSignatureHelp::displayText() const
{
    if (signatures.isEmpty())
        return {};
    // The empty check above must come first, as std::clamp needs an upper bound of at least 0.
    // With two signatures, an index of 5 becomes 1.
    const qsizetype index = std::clamp<qint64>(activeSignature, 0, signatures.size() - 1);
    const LSPSignatureInformation& signature = signatures[index];
    QString text = signature.label;
    if (activeParameter >= 0 && activeParameter < signature.parameters.size()) {
        text += QStringLiteral("\n\n") + Localization::string(QStringLiteral("參數")) + QStringLiteral(": ")
                + signature.parameters[static_cast<qsizetype>(activeParameter)];
    }
    if (signature.documentation && !signature.documentation->isEmpty())
        text += QStringLiteral("\n\n") + *signature.documentation;
    return text;
}
