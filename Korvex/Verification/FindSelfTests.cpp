// Self-tests of in-document search: the engine's rules, the find bar's Return
// keys driving a real find controller, the find history and find-all rows.
#include "SavedDefaults.h"
#include "SelfTestRunner.h"

#include <Korvex/Editor/Find/FindBarView.h>
#include <Korvex/Search/DocumentFindController.h>
#include <Korvex/Search/FindHistoryStore.h>
#include <Korvex/Search/SearchCancellation.h>
#include <Korvex/Search/SearchEngine.h>
#include <Platform/Foundation/UndoManager.h>
#include <Platform/Foundation/UserDefaults.h>
#include <Platform/Text/Storage/MovingPosition.h>

#include <QApplication>
#include <QKeyEvent>
#include <QLineEdit>

using Platform::TextRange;

namespace {

QString replacedOrNil(const SearchEngine::ReplaceAllResult& result)
{
    return result.text.value_or(QStringLiteral("nil"));
}

// A document without a window, searched through a real find bar.
class BarDrivenDocument : public DocumentFindHost {
public:
    BarDrivenDocument(const QString& text, FindBarView& bar)
        : storage(std::make_shared<Platform::TextStorage>(text))
        , m_bar(bar)
        , m_anchor(*storage, 0)
        , m_head(*storage, 0)
    {
    }

    std::shared_ptr<Platform::TextStorage> findStorage() const override { return storage; }
    Platform::UndoManager* findUndoManager() const override { return &m_undo; }
    TextRange findSelection() const override { return TextRange::fromBounds(m_anchor.offset(), m_head.offset()); }
    void selectFoundRange(TextRange range) override { select(range); }
    std::optional<FindInputs> findInputs() const override { return m_bar.inputs(); }
    bool isFindBarShown() const override { return true; }
    void findStateChanged() override {}
    void switchInSelectionOff() override { m_bar.setInSelectionEnabled(false); }
    void beep() override {}

    void select(TextRange range)
    {
        m_anchor.setOffset(range.location);
        m_head.setOffset(range.end());
    }

    std::shared_ptr<Platform::TextStorage> storage;

private:
    FindBarView& m_bar;
    mutable Platform::UndoManager m_undo;
    Platform::MovingPosition m_anchor;
    Platform::MovingPosition m_head;
};

void pressReturn(QLineEdit* field, bool shift)
{
    QKeyEvent press(QEvent::KeyPress, Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(field, &press);
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Return, shift ? Qt::ShiftModifier : Qt::NoModifier);
    QApplication::sendEvent(field, &release);
}

QString rangeText(TextRange range)
{
    return QStringLiteral("(%1, %2)").arg(range.location).arg(range.length);
}

} // namespace

void SelfTestRunner::testSearchEngine()
{
    FindOptions wholeWord;
    wholeWord.wholeWord = true;
    const FindOutcome words = SearchEngine::find(u"cat scatter cat_ cat", u"cat", wholeWord, 20000);
    check(words.ranges.size() == 2, QStringLiteral("Whole-word search filters partial words"),
          [&] { return QStringLiteral("count=%1").arg(words.ranges.size()); });

    FindOptions scoped;
    scoped.scope = TextRange{4, 7};
    const FindOutcome inScope = SearchEngine::find(u"one cat two cat", u"cat", scoped, 20000);
    check(inScope.ranges.size() == 1, QStringLiteral("In-selection search stays inside the scope"),
          [&] { return QStringLiteral("count=%1").arg(inScope.ranges.size()); });

    FindOptions regex;
    regex.regex = true;
    FindOptions multiLine = regex;
    multiLine.multiLine = true;
    check(SearchEngine::find(u"a\nb", u"a.b", regex, 20000).ranges.empty(),
          QStringLiteral("Regex dot does not cross lines by default"));
    check(SearchEngine::find(u"a\nb", u"a.b", multiLine, 20000).ranges.size() == 1,
          QStringLiteral("Multi-line regex lets dot match newlines"));
    check(SearchEngine::find(u"abc", u"(", regex, 20000).error.has_value(), QStringLiteral("Invalid regex reports an error"));

    const auto preserved = SearchEngine::replaceAll(u"foo FOO Foo", u"foo", FindOptions{}, u"bar", true, 20000);
    check(preserved.text == QStringLiteral("bar BAR Bar"), QStringLiteral("Preserve-case replacement"),
          [&] { return replacedOrNil(preserved); });

    FindOptions template_;
    template_.caseSensitive = true;
    template_.regex = true;
    const auto templated
        = SearchEngine::replaceAll(u"name: Alice\nname: Bob", u"name: (\\w+)", template_, u"user: $1", false, 20000);
    check(templated.text == QStringLiteral("user: Alice\nuser: Bob"), QStringLiteral("Regex replacement templates"),
          [&] { return replacedOrNil(templated); });

    const FindOutcome limited = SearchEngine::find(u"aaaaaaaa", u"a", FindOptions{}, 3);
    check(limited.ranges.size() == 3 && limited.truncated, QStringLiteral("Search reports when the match limit is reached"));

    SearchCancellation token;
    token.cancel();
    const FindOutcome cancelled
        = SearchEngine::find(u"cat cat", u"cat", FindOptions{}, 20000, [&token] { return token.isCancelled(); });
    check(cancelled.cancelled, QStringLiteral("Search cancellation is reported"));

    FindOptions second;
    second.scope = TextRange{4, 3};
    const auto scopedReplace = SearchEngine::replaceAll(u"cat cat", u"cat", second, u"dog", false, 20000);
    check(scopedReplace.text == QStringLiteral("cat dog"), QStringLiteral("Replace in selection only changes the scope"),
          [&] { return replacedOrNil(scopedReplace); });
}

void SelfTestRunner::testSearchReturnKeys()
{
    // Real key events into the bar's fields, observed through what the find
    // controller did to the document.
    const SavedDefaults saved({FindHistoryStore::defaultsKey});
    FindBarView bar;
    bar.setGeometry(0, 0, 700, FindBarView::barHeight);
    bar.setReplaceMode(true);
    BarDrivenDocument document(QStringLiteral("one cat two cat"), bar);
    DocumentFindController controller(document);
    bar.onNext = [&controller] { controller.performFind(true); };
    bar.onPrevious = [&controller] { controller.performFind(false); };
    bar.onReplace = [&controller] { controller.replaceCurrentMatch(); };
    bar.searchField()->setText(QStringLiteral("cat"));
    bar.replaceField()->setText(QStringLiteral("dog"));

    pressReturn(bar.searchField(), false);
    const TextRange afterNext = document.findSelection();
    check(afterNext == TextRange{4, 3} && controller.status().currentMatch == 1,
          QStringLiteral("Enter in the search field finds the next match"), [&] { return rangeText(afterNext); });

    pressReturn(bar.searchField(), true);
    const TextRange afterPrevious = document.findSelection();
    check(afterPrevious == TextRange{12, 3} && controller.status().currentMatch == 2,
          QStringLiteral("Shift+Enter in the search field finds the previous match"),
          [&] { return rangeText(afterPrevious); });

    pressReturn(bar.replaceField(), false);
    const QString replaced = document.storage->text();
    const TextRange afterReplace = document.findSelection();
    check(replaced == QStringLiteral("one cat two dog") && afterReplace == TextRange{4, 3},
          QStringLiteral("Enter in the replace field replaces the current match"),
          [&] { return replaced + u' ' + rangeText(afterReplace); });

    document.select(TextRange{15, 0});
    pressReturn(bar.replaceField(), true);
    const QString unchanged = document.storage->text();
    const TextRange afterShift = document.findSelection();
    check(unchanged == QStringLiteral("one cat two dog") && afterShift == TextRange{4, 3},
          QStringLiteral("Shift+Enter in the replace field finds the previous match"),
          [&] { return unchanged + u' ' + rangeText(afterShift); });
}

void SelfTestRunner::testFindHistory()
{
    const SavedDefaults saved({FindHistoryStore::defaultsKey});
    auto& defaults = Platform::UserDefaults::standard();
    defaults.removeObject(FindHistoryStore::defaultsKey);

    FindHistoryStore::add(QStringLiteral("alpha"));
    FindHistoryStore::add(QStringLiteral("beta"));
    FindHistoryStore::add(QStringLiteral("alpha"));
    const QStringList recent = FindHistoryStore::entries();
    check(recent.mid(0, 2) == QStringList{QStringLiteral("alpha"), QStringLiteral("beta")},
          QStringLiteral("Search history keeps recent queries"), [&] { return recent.join(u','); });

    for (int i = 0; i < 30; ++i)
        FindHistoryStore::add(QStringLiteral("q%1").arg(i));
    check(FindHistoryStore::entries().size() == 20, QStringLiteral("Search history is capped"));
}

void SelfTestRunner::testFindAllRows()
{
    const QString text = QStringLiteral("foo foo\nbar");
    FindOutcome outcome;
    for (qsizetype from = 0; outcome.ranges.size() < 20000;) {
        const qsizetype at = text.indexOf(QStringLiteral("foo"), from, Qt::CaseInsensitive);
        if (at < 0)
            break;
        outcome.ranges.push_back(TextRange{at, 3});
        from = at + 3;
    }
    const auto rows = SearchEngine::rows(outcome, text, 5000);
    check(rows.size() == 2, QStringLiteral("Find All returns every match on a line"),
          [&] { return QStringLiteral("rows=%1").arg(rows.size()); });
    check(!rows.empty() && rows.front().line == 1 && rows.front().column == 1,
          QStringLiteral("Find All reports line and column"));
    check(!rows.empty() && rows.back().column == 5, QStringLiteral("Find All reports the second match column"));
    check(!rows.empty() && rows.front().lineText == QStringLiteral("foo foo"),
          QStringLiteral("Find All keeps the source line text"));
}
