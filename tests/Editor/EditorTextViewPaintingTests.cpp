// What the editor text view puts on screen: its text wherever it is scrolled
// to, the numbers beside their rows, extra-selection backgrounds.

#include "EditorViewFixture.h"

#include <QImage>

using Platform::TextRange;

namespace {

// Pixels inside `area` whose colour differs from `background`.
int inkIn(const QImage& image, const QRect& area, QColor background)
{
    int count = 0;
    const QRect clipped = area.intersected(image.rect());
    for (int y = clipped.top(); y <= clipped.bottom(); ++y) {
        for (int x = clipped.left(); x <= clipped.right(); ++x) {
            if (image.pixelColor(x, y) != background)
                ++count;
        }
    }
    return count;
}

} // namespace

class EditorTextViewPainting : public EditorViewTest {
protected:
    void SetUp() override
    {
        EditorViewTest::SetUp();
        showLineNumbers();
        view->setBackgroundColor(Qt::white);
        view->setTextColor(Qt::black);
    }

    QImage grab()
    {
        view->repaint();
        return view->grab().toImage().convertToFormat(QImage::Format_RGB32);
    }
    // The part of the row of `line` (0-based) right of the gutter, in view coordinates.
    QRect textRowOf(qsizetype line)
    {
        const QRectF row = view->lineRectForLine(line);
        return QRectF(view->textContainerInset().width(), row.top(), 200, row.height()).toAlignedRect();
    }
    QRect gutterRowOf(qsizetype line)
    {
        const QRectF row = view->lineRectForLine(line);
        return QRectF(0, row.top(), view->textContainerInset().width(), row.height()).toAlignedRect();
    }
};

// The text is drawn at every scroll offset, wrapped or not, not only near the
// top of the document.
TEST_F(EditorTextViewPainting, TextIsDrawnWhereverTheViewIsScrolled)
{
    setText(numberedRows(400, true, 12));
    for (const bool wrap : {true, false}) {
        view->setWordWrap(wrap);
        for (const qsizetype line : {0, 40, 150, 390}) {
            view->setContentOffset(view->layoutManager().yForLine(line));
            const QImage image = grab();
            for (const qsizetype shown : {line, line + 3}) {
                EXPECT_GT(inkIn(image, textRowOf(shown), Qt::white), 20)
                    << "line " << shown + 1 << (wrap ? " wrapped" : " unwrapped");
                EXPECT_GT(inkIn(image, gutterRowOf(shown), Qt::white), 5) << "number of line " << shown + 1;
            }
        }
    }
}

// A change of font, inset or wrapping moves the rows; the next paint puts every
// number beside its row again without being asked.
TEST_F(EditorTextViewPainting, NumbersFollowTheirRowsAfterGeometryChanges)
{
    QString text = numberedRows(30, true);
    text.replace(QStringLiteral("row 3\n"), QStringLiteral("row 3 ") + QString(300, u'w') + u'\n');
    const std::function<void()> changes[] = {
        [&] {
            QFont font = view->font();
            font.setPointSize(20);
            view->setFont(font);
        },
        [&] { view->setTextContainerInset(QSizeF(50, 30)); },
        [&] { view->setWordWrap(false); },
    };
    for (std::size_t i = 0; i < std::size(changes); ++i) {
        setText(text);
        view->setWordWrap(true);
        view->setTextContainerInset(QSizeF(50, 4));
        QFont font = view->font();
        font.setPointSize(12);
        view->setFont(font);
        grab();
        changes[i]();
        grab();
        for (qsizetype line = 0; line < 6; ++line) {
            const qreal rowTop = view->lineRectForLine(line).top();
            if (rowTop > view->height())
                break;
            const DecorationLabel& label = view->numberLabels()[std::size_t(line)];
            EXPECT_FALSE(label.hidden);
            EXPECT_NEAR(label.frame.top(), rowTop, 0.5) << "change " << i << ", line " << line + 1;
        }
    }
}

// Extra carets are drawn as the primary caret is, so that typing never lands
// where the user sees no caret.
TEST_F(EditorTextViewPainting, ExtraCaretsAreDrawnLikeThePrimaryOne)
{
    setText(QStringLiteral("abc def\nghi jkl\nmno\n"), 0);
    ASSERT_TRUE(view->hasFocus());
    const qsizetype endOfSecondLine = 15;
    const QRect caretColumn = view->caretRectForOffset(endOfSecondLine).adjusted(0, 1, 1, -1).toAlignedRect();
    EXPECT_EQ(inkIn(grab(), caretColumn, Qt::white), 0);

    view->setExtraCursorsForTesting({endOfSecondLine});
    EXPECT_GT(inkIn(grab(), caretColumn, Qt::white), 5);

    // Not while the view lacks the focus, as with the primary caret.
    view->clearFocus();
    EXPECT_EQ(inkIn(grab(), caretColumn, Qt::white), 0);
}
