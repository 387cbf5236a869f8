/*
 * Exercises a settings store kept in a property list file. Values go in through typed setters, are
 * flushed by synchronize, and are read by a second object opened on the same path, so what comes
 * back has been through the file and not just memory. The other tests cover registered fallbacks,
 * readings of a value as another type, refused values and a damaged file. The last test moves the
 * process-wide standard store and changes XDG_CONFIG_HOME, so its steps depend on their order and
 * it restores the environment at the end.
 */
#include "platform/foundation/UserDefaults.h"

#include "platform/foundation/Date.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QPoint>
#include <QTemporaryDir>

using platform::Date;
using platform::UserDefaults;

namespace {

// GoogleTest builds a new fixture object for each test, so each starts with an empty folder.
// file() merely names a path: nothing exists there until a test or a store writes it.
class UserDefaultsTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    QString file() const { return dir.filePath(QStringLiteral("defaults.plist")); }
};

} // namespace

TEST_F(UserDefaultsTest, ValuesComeBackWithTheirTypesAfterReopening)
{
    const QVariantMap dictionary{{QStringLiteral("width"), 12.5}, {QStringLiteral("shown"), true}};
    {
        // This object lives in an inner block and is gone before the file is read below, so the
        // later readings cannot be answered from its memory.
        UserDefaults defaults(file());
        defaults.setBool(true, QStringLiteral("showWelcomeWindow"));
        defaults.setInteger(-5, QStringLiteral("count"));
        defaults.setDouble(0.25, QStringLiteral("ratio"));
        defaults.setObject(QStringLiteral("text"), QStringLiteral("name"));
        defaults.setObject(QVariant::fromValue(Date(1700000000.0)), QStringLiteral("lastRun"));
        defaults.setObject(QByteArray("\x01\x02", 2), QStringLiteral("blob"));
        defaults.setObject(QVariantList{QStringLiteral("a"), QStringLiteral("b")}, QStringLiteral("list"));
        defaults.setObject(dictionary, QStringLiteral("columns"));
        // A slash parts groups in QSettings. Here the key must come back under the same whole
        // string.
        defaults.setObject(QStringLiteral("nested"), QStringLiteral("group/key"));
        EXPECT_TRUE(defaults.synchronize());
    }
    QFile written(file());
    ASSERT_TRUE(written.open(QIODevice::ReadOnly));
    // Checks the text on disk: a boolean is a true element, directly after its key, on a new line
    // indented by one tab. A change to the writer's whitespace alone breaks this expectation.
    EXPECT_TRUE(written.readAll().contains("<key>showWelcomeWindow</key>\n\t<true/>"));
    UserDefaults defaults(file());
    // The stored type is checked apart from the value, because boolForKey also converts text such
    // as YES and would hide a boolean that had turned into a string.
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("showWelcomeWindow")).metaType().id(), QMetaType::Bool);
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("showWelcomeWindow")));
    // Integers come back as 64-bit values, whatever width the caller passed in.
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("count")).metaType().id(), QMetaType::LongLong);
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("count")), -5);
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("ratio")), 0.25);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("name")), QStringLiteral("text"));
    EXPECT_EQ(defaults.objectForKey(QStringLiteral("lastRun")).value<Date>(), Date(1700000000.0));
    EXPECT_EQ(defaults.dataForKey(QStringLiteral("blob")), QByteArray("\x01\x02", 2));
    EXPECT_EQ(defaults.stringArrayForKey(QStringLiteral("list")), (QStringList{QStringLiteral("a"), QStringLiteral("b")}));
    EXPECT_EQ(defaults.dictionaryForKey(QStringLiteral("columns")), dictionary);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("group/key")), QStringLiteral("nested"));
}

TEST_F(UserDefaultsTest, RegisteredDefaultsAnswerUntilAValueIsStored)
{
    UserDefaults defaults(file());
    defaults.registerDefaults({{QStringLiteral("showWelcomeWindow"), true}, {QStringLiteral("hasDocuments"), false}});
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("showWelcomeWindow")));
    // A stored false has to win over a registered true, so the lookup must tell "stored as false"
    // from "not stored".
    defaults.setBool(false, QStringLiteral("showWelcomeWindow"));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("showWelcomeWindow")));
    // Removal takes away just the stored value, which uncovers the registered true again.
    defaults.removeObjectForKey(QStringLiteral("showWelcomeWindow"));
    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("showWelcomeWindow")));
    defaults.synchronize();
    // Registered values are never written.
    UserDefaults reopened(file());
    // This object registers nothing, so a registered value that had leaked into the file would
    // show up here as a valid one.
    EXPECT_FALSE(reopened.objectForKey(QStringLiteral("showWelcomeWindow")).isValid());
}

TEST_F(UserDefaultsTest, TypedReadingsOfOtherTypes)
{
    UserDefaults defaults(file());
    defaults.setObject(QStringLiteral("YES"), QStringLiteral("yes"));
    defaults.setObject(QStringLiteral("12.7"), QStringLiteral("numberText"));
    defaults.setObject(QStringLiteral("abc"), QStringLiteral("letters"));
    defaults.setInteger(3, QStringLiteral("three"));
    defaults.setObject(QVariantList{1, QStringLiteral("x")}, QStringLiteral("mixed"));

    EXPECT_TRUE(defaults.boolForKey(QStringLiteral("yes")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("letters")));
    EXPECT_FALSE(defaults.boolForKey(QStringLiteral("missing")));
    // Text holding a fraction is cut to its whole part: 12.7 gives 12, not 13 and not a refusal.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("numberText")), 12);
    EXPECT_EQ(defaults.doubleForKey(QStringLiteral("numberText")), 12.7);
    // Text without a number in it reads as 0, so a caller cannot tell it from a stored 0 by this
    // call.
    EXPECT_EQ(defaults.integerForKey(QStringLiteral("letters")), 0);
    EXPECT_EQ(defaults.stringForKey(QStringLiteral("three")), QStringLiteral("3"));
    // A list has no reading as text, and the result is null rather than merely empty.
    EXPECT_TRUE(defaults.stringForKey(QStringLiteral("mixed")).isNull());
    // One element that is not text, the number 1, empties the whole string array; "x" is not
    // returned alone. arrayForKey still gives both elements.
    EXPECT_TRUE(defaults.stringArrayForKey(QStringLiteral("mixed")).isEmpty());
    EXPECT_EQ(defaults.arrayForKey(QStringLiteral("mixed")).size(), 2);
    EXPECT_TRUE(defaults.dictionaryForKey(QStringLiteral("three")).isEmpty());
    EXPECT_TRUE(defaults.dataForKey(QStringLiteral("three")).isNull());
}

TEST_F(UserDefaultsTest, RefusesValuesNoPropertyListCanHold)
{
    UserDefaults defaults(file());
    defaults.setInteger(1, QStringLiteral("kept"));
    // A QPoint makes a valid QVariant but has no property list form. The setter reports false and
    // leaves nothing under the key.
    EXPECT_FALSE(defaults.setObject(QVariant::fromValue(QPoint(1, 2)), QStringLiteral("point")));
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("point")).isValid());
    // An invalid QVariant is a request to remove, and counts as success, unlike the refused point
    // above.
    EXPECT_TRUE(defaults.setObject(QVariant(), QStringLiteral("kept"))); // removes
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("kept")).isValid());
}

TEST_F(UserDefaultsTest, DamagedFileReadsAsEmptyWithoutCrashing)
{
    {
        // The inner block closes the file, which flushes it, before the store opens the same path.
        QFile damaged(file());
        ASSERT_TRUE(damaged.open(QIODevice::WriteOnly));
        // The XML stops after a key, before its value and the closing tags, so the parser meets
        // the end of input halfway through an entry.
        damaged.write("<plist><dict><key>a</key>");
    }
    UserDefaults defaults(file());
    EXPECT_FALSE(defaults.objectForKey(QStringLiteral("a")).isValid());
}

TEST_F(UserDefaultsTest, StandardDefaultsCanBePointedAtAFolder)
{
    UserDefaults::setStandardFolder(dir.path());
    UserDefaults &standard = UserDefaults::standardUserDefaults();
    // Compares addresses: repeated calls must hand out one shared object, not equal copies.
    EXPECT_EQ(&standard, &UserDefaults::standardUserDefaults());
    EXPECT_EQ(standard.filePath(), file());
    standard.setBool(true, QStringLiteral("hasDocuments"));
    EXPECT_TRUE(standard.synchronize());
    EXPECT_TRUE(QFile::exists(file()));

    // Back to the standard place, which follows XDG_CONFIG_HOME.
    QTemporaryDir config;
    // qgetenv gives a null array for an unset variable. That decides at the end whether to unset
    // it again or put the old value back.
    const QByteArray previous = qgetenv("XDG_CONFIG_HOME");
    // Set before the folder is reset, so that the store finds the temporary folder and not the
    // user's real configuration.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(config.path()));
    UserDefaults::setStandardFolder(QString());
    EXPECT_EQ(UserDefaults::standardUserDefaults().filePath(), config.filePath(QStringLiteral("billwright/defaults.plist")));
    UserDefaults::standardUserDefaults().setInteger(7, QStringLiteral("answer"));
    EXPECT_TRUE(UserDefaults::standardUserDefaults().synchronize());
    // The test never creates the billwright subfolder, so the file's presence shows that the store
    // made it.
    EXPECT_TRUE(QFile::exists(config.filePath(QStringLiteral("billwright/defaults.plist"))));
    UserDefaults::setStandardFolder(dir.path()); // nothing more goes to the real place
    if (previous.isNull())
        qunsetenv("XDG_CONFIG_HOME");
    else
        qputenv("XDG_CONFIG_HOME", previous);
}
