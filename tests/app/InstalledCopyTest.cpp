// Installs the build into a fresh prefix the way a user does
// (`cmake --install <build> --prefix <folder>`) and checks that the installed
// copy has everything it looks for, finds it from its own folder, and that
// the desktop can list it, show its icons and open .qvdb documents with it.
#include <gtest/gtest.h>

#include "platform/foundation/Resources.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using platform::Resources;

namespace {

const int IconSizes[] = {16, 22, 24, 32, 48, 64, 128, 256, 512};

QString readText(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

// The value of a key in a desktop entry's main group.
QString desktopEntryValue(const QString &entry, const QString &key)
{
    for (const QString &line : entry.split(QLatin1Char('\n')))
        if (line.startsWith(key + QLatin1Char('=')))
            return line.mid(key.size() + 1);
    return QString();
}

struct Outcome {
    int exitCode = -1;
    QString output;
};

Outcome run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // As a user installs, not as a package build does.
    environment.remove(QStringLiteral("DESTDIR"));
    process.setProcessEnvironment(environment);
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    if (!process.waitForFinished(300000))
        return {};
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1,
            QString::fromUtf8(process.readAll())};
}

class InstalledCopy : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Test programs live in <build>/tests.
        build = new QString(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/..")));
        prefix = new QTemporaryDir;
        staging = new QTemporaryDir;
        const QString cmake = QStandardPaths::findExecutable(QStringLiteral("cmake"));
        if (cmake.isEmpty() || !prefix->isValid() || !staging->isValid())
            return;
        QString failure;
        const QString script = stagedInstallScript(&failure);
        installation = script.isEmpty() ? new Outcome{-1, failure}
                                        : new Outcome(run(cmake, {QStringLiteral("--install"), staging->path(),
                                                                  QStringLiteral("--prefix"), prefix->path()}));
    }
    static void TearDownTestSuite()
    {
        delete installation;
        installation = nullptr;
        delete staging;
        delete prefix;
        delete build;
    }

    // The build's own install script, staged in a temporary folder of the
    // test's: the script ends by writing the list of what it installed into
    // the build folder, which whoever runs the tests may read but not write
    // (the build made by another user). Staged, that list goes beside it;
    // everything else (the files, the rules, the build's paths) is the
    // build's, as `cmake --install <build>` runs it.
    static QString stagedInstallScript(QString *failure)
    {
        QFile original(*build + QStringLiteral("/cmake_install.cmake"));
        if (!original.open(QIODevice::ReadOnly)) {
            *failure = QStringLiteral("no install script in the build folder %1").arg(*build);
            return QString();
        }
        QString text = QString::fromUtf8(original.readAll());
        static const QRegularExpression manifest(QStringLiteral(R"re(file\(WRITE "[^"]*/\$\{CMAKE_INSTALL_MANIFEST\}")re"));
        const QString staged = QStringLiteral("file(WRITE \"%1/${CMAKE_INSTALL_MANIFEST}\"").arg(staging->path());
        if (text.count(manifest) != 1) {
            *failure = QStringLiteral("the install script of %1 does not write its manifest as expected").arg(*build);
            return QString();
        }
        text.replace(manifest, staged);
        const QString path = staging->filePath(QStringLiteral("cmake_install.cmake"));
        QFile copy(path);
        if (!copy.open(QIODevice::WriteOnly) || copy.write(text.toUtf8()) != text.toUtf8().size()) {
            *failure = QStringLiteral("cannot write %1").arg(path);
            return QString();
        }
        return path;
    }

    void SetUp() override
    {
        ASSERT_NE(installation, nullptr) << "no cmake, or no build folder at " << build->toStdString();
        ASSERT_EQ(installation->exitCode, 0) << installation->output.toStdString();
    }

    static QString installed(const QString &relative) { return prefix->path() + QLatin1Char('/') + relative; }

    static QString *build;
    static QTemporaryDir *prefix;
    static QTemporaryDir *staging;
    static Outcome *installation;
};

QString *InstalledCopy::build = nullptr;
QTemporaryDir *InstalledCopy::prefix = nullptr;
QTemporaryDir *InstalledCopy::staging = nullptr;
Outcome *InstalledCopy::installation = nullptr;

TEST_F(InstalledCopy, HasTheProgramAndEverythingItLooksFor)
{
    const QFileInfo program(installed(QStringLiteral("bin/billwright")));
    EXPECT_TRUE(program.isFile() && program.isExecutable());
    const char *resources[] = {
        "strings/en/Localizable.strings", "images/buttonLeft.svg", "icons/billwright.svg",
        "templates.qvdb", "farthelTemplates.qvdb", "Sample.qvdb",
        "fonts/OpenSans-Regular.ttf", "fonts/NimbusSans-Regular.otf", "fonts/DejaVuSans.ttf", "fonts/Humor-Sans.ttf",
    };
    for (const char *name : resources)
        EXPECT_TRUE(QFileInfo(installed(QStringLiteral("share/billwright/") + QLatin1String(name))).isFile()) << name;
    // What only the build or the desktop needs stays out of the program's folder.
    for (const char *name : {"seeds", "desktop", "mime"})
        EXPECT_FALSE(QFileInfo::exists(installed(QStringLiteral("share/billwright/") + QLatin1String(name)))) << name;
}

TEST_F(InstalledCopy, FindsItsResourcesFromItsOwnFolderOnly)
{
    const QByteArray previous = qgetenv("BILLWRIGHT_RESOURCES");
    qunsetenv("BILLWRIGHT_RESOURCES");
    const QStringList folders = Resources::foldersForExecutableIn(installed(QStringLiteral("bin")));
    qputenv("BILLWRIGHT_RESOURCES", previous);
    // Not the build's nor the source tree's, though both are there.
    EXPECT_EQ(folders, QStringList{QDir(installed(QStringLiteral("share/billwright"))).canonicalPath()});
}

TEST_F(InstalledCopy, TheDesktopListsItAndOpensItsDocumentsWithIt)
{
    const QString desktopFile = installed(QStringLiteral("share/applications/billwright.desktop"));
    const Outcome validation = run(QStringLiteral("desktop-file-validate"), {desktopFile});
    EXPECT_EQ(validation.exitCode, 0) << "desktop-file-validate (desktop-file-utils) missing or failing";
    EXPECT_EQ(validation.output.trimmed(), QString());

    // The entry starts the installed program, wherever the desktop's PATH
    // looks, with the files it is given, and names the icon and the document
    // type installed beside it. The program names itself after this file
    // (its desktop file name).
    const QString entry = readText(desktopFile);
    EXPECT_EQ(desktopEntryValue(entry, QStringLiteral("Exec")), installed(QStringLiteral("bin/billwright %F")));
    EXPECT_EQ(desktopEntryValue(entry, QStringLiteral("TryExec")), installed(QStringLiteral("bin/billwright")));
    EXPECT_EQ(desktopEntryValue(entry, QStringLiteral("Icon")), QStringLiteral("billwright"));
    EXPECT_EQ(desktopEntryValue(entry, QStringLiteral("MimeType")), QStringLiteral("application/x-billwright-document;"));

    // The installation brought the desktop's caches up to date: .qvdb files
    // are our documents, with their own icon, and we open them.
    EXPECT_TRUE(readText(installed(QStringLiteral("share/mime/globs2"))).contains(QStringLiteral(":application/x-billwright-document:*.qvdb\n")));
    EXPECT_TRUE(readText(installed(QStringLiteral("share/mime/icons")))
                    .contains(QStringLiteral("application/x-billwright-document:application-x-billwright-document\n")));
    EXPECT_TRUE(readText(installed(QStringLiteral("share/applications/mimeinfo.cache")))
                    .contains(QStringLiteral("application/x-billwright-document=billwright.desktop;")));
}

TEST_F(InstalledCopy, TheIconsComeInEverySizeOfTheTheme)
{
    const struct {
        const char *context;
        const char *name;
    } icons[] = {{"apps", "billwright"}, {"mimetypes", "application-x-billwright-document"}};
    for (const auto &icon : icons) {
        SCOPED_TRACE(icon.name);
        const QString scalable = installed(QStringLiteral("share/icons/hicolor/scalable/%1/%2.svg").arg(QLatin1String(icon.context), QLatin1String(icon.name)));
        EXPECT_TRUE(QFileInfo(scalable).isFile());
        for (const int size : IconSizes) {
            const QImage image(installed(QStringLiteral("share/icons/hicolor/%1x%1/%2/%3.png").arg(size).arg(QLatin1String(icon.context), QLatin1String(icon.name))));
            EXPECT_EQ(image.size(), QSize(size, size)) << size;
            EXPECT_TRUE(image.hasAlphaChannel()) << size;
        }
    }
}

} // namespace
