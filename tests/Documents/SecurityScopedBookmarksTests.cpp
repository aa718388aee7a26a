/*
 * Checks how bookmarks for file access are activated, dropped and kept in the defaults. Two states
 * are compared throughout: what is accessible in this run, seen through isAccessible(), and what
 * is stored for later runs, seen through the dictionary in the defaults. Activation touches both,
 * deactivation just the first, and forgetting removes both.
 */
#include "DocumentsTestSupport.h"

#include <Korvex/Documents/SecurityScopedBookmarks.h>

#include <QJsonObject>

namespace {

// The bookmarks object is shared by the whole process, so activations are cleared before and after
// a test to keep one from leaking into the next.
class SecurityScopedBookmarksTest : public DocumentsTest {
protected:
    void SetUp() override
    {
        DocumentsTest::SetUp();
        bookmarks().deactivateAll();
    }
    void TearDown() override { bookmarks().deactivateAll(); }

    static SecurityScopedBookmarks& bookmarks() { return SecurityScopedBookmarks::shared(); }
    // Gives an empty object when nothing usable is stored, so key lists can be compared without a
    // separate check.
    static QJsonObject stored() { return defaults().dictionary(SecurityScopedBookmarks::defaultsKey).value_or(QJsonObject()); }
    static QUrl at(const char* path) { return QUrl::fromLocalFile(QLatin1String(path)); }
};

TEST_F(SecurityScopedBookmarksTest, OneRegistrationPerStandardizedPath)
{
    // The three spellings reduce to /a/c.txt, so repeated activation succeeds and leaves a single
    // key.
    EXPECT_TRUE(bookmarks().activate(at("/a/b/../c.txt")));
    EXPECT_TRUE(bookmarks().activate(at("/a/c.txt")));
    EXPECT_TRUE(bookmarks().activate(at("/a/./c.txt")));
    EXPECT_TRUE(bookmarks().isAccessible(at("/a/c.txt")));
    EXPECT_EQ(stored().keys(), QStringList{"/a/c.txt"});
    // The bookmark is the path itself, stored as data.
    EXPECT_EQ(stored().value("/a/c.txt").toObject().value("$data").toString(),
              QString::fromLatin1(QByteArray("/a/c.txt").toBase64()));

    // The trailing slash is dropped from the key, so a folder has one entry however it is written.
    EXPECT_TRUE(bookmarks().activate(at("/folder/")));
    EXPECT_TRUE(stored().contains("/folder"));
}

TEST_F(SecurityScopedBookmarksTest, DeactivateForgetAndDeactivateAll)
{
    bookmarks().deactivate(at("/never/activated"));  // nothing happens
    EXPECT_FALSE(bookmarks().isAccessible(at("/never/activated")));

    bookmarks().activate(at("/x/one.txt"));
    bookmarks().activate(at("/x/two.txt"));
    // Ends access for this run but keeps the stored bookmark, so a later activation can still use
    // it.
    bookmarks().deactivate(at("/x/one.txt"));
    EXPECT_FALSE(bookmarks().isAccessible(at("/x/one.txt")));
    EXPECT_TRUE(stored().contains("/x/one.txt"));

    bookmarks().forget(at("/x/two.txt"));
    EXPECT_FALSE(bookmarks().isAccessible(at("/x/two.txt")));
    EXPECT_FALSE(stored().contains("/x/two.txt"));

    bookmarks().activate(at("/x/three.txt"));
    bookmarks().deactivateAll();
    EXPECT_FALSE(bookmarks().isAccessible(at("/x/three.txt")));
    // Both entries outlive deactivateAll(), while two.txt is gone because it was forgotten.
    // QJsonObject returns its keys sorted, which fixes the order here.
    EXPECT_EQ(stored().keys(), (QStringList{"/x/one.txt", "/x/three.txt"}));
}

TEST_F(SecurityScopedBookmarksTest, AWronglyShapedStoreReadsEmptyAndIsOverwritten)
{
    // One entry of the wrong shape discards the store as a whole: ok.txt is lost too, and the next
    // activation writes a dictionary with its own key alone.
    defaults().set(SecurityScopedBookmarks::defaultsKey,
                   QJsonObject{{"/old/ok.txt", QJsonObject{{"$data", "L29sZC9vay50eHQ="}}},
                               {"/old/bad.txt", "not data"}});
    bookmarks().activate(at("/new.txt"));
    EXPECT_EQ(stored().keys(), QStringList{"/new.txt"});

    defaults().setString(SecurityScopedBookmarks::defaultsKey, QStringLiteral("not a dictionary"));
    bookmarks().activate(at("/newer.txt"));
    EXPECT_EQ(stored().keys(), QStringList{"/newer.txt"});
}

TEST_F(SecurityScopedBookmarksTest, AStoredBookmarkIsRefreshedOnActivation)
{
    // A bookmark left by an earlier run names the place access starts on.
    defaults().set(SecurityScopedBookmarks::defaultsKey,
                   QJsonObject{{"/moved.txt", QJsonObject{{"$data", QString::fromLatin1(QByteArray("/elsewhere/moved.txt").toBase64())}}},
                               {"/junk.txt", QJsonObject{{"$data", ""}}}});
    // The stored place is kept although it differs from the key, so activating does not overwrite
    // a usable bookmark with the path asked for.
    bookmarks().activate(at("/moved.txt"));
    bookmarks().activate(at("/junk.txt"));
    EXPECT_EQ(stored().value("/moved.txt").toObject().value("$data").toString(),
              QString::fromLatin1(QByteArray("/elsewhere/moved.txt").toBase64()));
    // A bookmark that resolves to nothing is replaced by one of the path itself.
    EXPECT_EQ(stored().value("/junk.txt").toObject().value("$data").toString(),
              QString::fromLatin1(QByteArray("/junk.txt").toBase64()));
}

} // namespace
