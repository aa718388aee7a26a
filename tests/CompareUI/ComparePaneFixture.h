#pragma once

#include <CompareCore/TextDiffEngine.h>
#include <CompareUI/CompareCodeTextView.h>
#include <CompareUI/CompareTextPane.h>
#include <CompareUI/CompareTextPaneDelegate.h>

#include <QHBoxLayout>
#include <QStringList>
#include <QWidget>

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

// Records what a pane reports, by short names.
class RecordingDelegate final : public CompareTextPaneDelegate {
public:
    void comparePaneDidBeginEditing(CompareTextPane*) override { calls.push_back("begin"); }
    void comparePaneTextDidChange(CompareTextPane*) override { calls.push_back("change"); }
    void comparePaneDidFocus(CompareTextPane*) override { calls.push_back("focus"); }
    void comparePaneSelectionDidChange(CompareTextPane*) override { calls.push_back("selection"); }
    void comparePaneDidScroll(CompareTextPane* pane) override
    {
        calls.push_back("scroll");
        if (onScroll)
            onScroll(pane);
    }
    void comparePaneDidRequestUndo(CompareTextPane*) override { calls.push_back("undo"); }
    void comparePaneDidRequestRedo(CompareTextPane*) override { calls.push_back("redo"); }

    int count(const std::string& name) const { return int(std::count(calls.begin(), calls.end(), name)); }
    // The calls about edits, without the selection changes and scrolls that
    // accompany them.
    std::vector<std::string> edits() const
    {
        std::vector<std::string> kept;
        std::copy_if(calls.begin(), calls.end(), std::back_inserter(kept),
                     [](const auto& c) { return c != "selection" && c != "scroll"; });
        return kept;
    }

    std::vector<std::string> calls;
    std::function<void(CompareTextPane*)> onScroll;
};

inline CompareFile compareFile(const QString& text, const QString& name = QStringLiteral("side.txt"))
{
    return CompareFile{std::nullopt, name, text, QStringLiteral("txt"), QStringLiteral("UTF-8"), QStringLiteral("LF"),
                       QStringLiteral("\n"), false, text.size(), false, nullptr};
}

inline QString numberedLines(int count, const QString& prefix = QStringLiteral("line "))
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.append(prefix + QString::number(i));
    return lines.join(QLatin1Char('\n'));
}

// Two panes side by side in a shown window, as the compare window has them.
class ComparePaneFixture : public ::testing::Test {
protected:
    ComparePaneFixture()
    {
        left = new CompareTextPane(DiffSide::left, theme, &window);
        right = new CompareTextPane(DiffSide::right, theme, &window);
        auto* layout = new QHBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(left);
        layout->addWidget(right);
        window.resize(900, 300);
        window.show();
        left->setDelegate(&leftDelegate);
        right->setDelegate(&rightDelegate);
    }

    ~ComparePaneFixture() override
    {
        left->setDelegate(nullptr);
        right->setDelegate(nullptr);
    }

    // Loads both sides, diffs them and aligns both panes, as the owner does.
    DiffResult compare(const QString& leftText, const QString& rightText)
    {
        left->load(compareFile(leftText));
        right->load(compareFile(rightText));
        return realign();
    }

    DiffResult realign()
    {
        const DiffResult diff = TextDiffEngine().diff(left->document().sourceLines().views(), right->document().sourceLines().views(),
                                                      DiffOptions::defaults());
        left->document().applyDiff(diff, DiffSide::left);
        right->document().applyDiff(diff, DiffSide::right);
        left->syncFromDocument(true);
        right->syncFromDocument(true);
        return diff;
    }

    static void type(CompareTextPane* pane, const QString& text)
    {
        for (const QChar c : text)
            pane->codeView()->insertText(QString(c));
    }

    const CompareTheme theme = CompareTheme::light();
    QWidget window;
    CompareTextPane* left = nullptr;
    CompareTextPane* right = nullptr;
    RecordingDelegate leftDelegate;
    RecordingDelegate rightDelegate;
};
