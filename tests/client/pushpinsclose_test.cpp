// Two clients sharing one push-pin file, each a process of its own with the
// real main window: each adds a push-pin and closes, its "Zapisać?" box
// answered "Tak" 0.2 s after the other's, on a disk whose every flush takes
// 600 ms (a network disk). Both push-pins are in the file, and the client
// that saved second told its user what it took in from the first.
#include "client/CSGroupDlg.h"
#include "common/ClientStartup.h"
#include "libwin/MapPushpinDatabase.h"
#include "common/WinRegistry.h"
#include "tests/client/SignInWindows.h"
#include "tests/support/FileCallFaults.h"
#include "tests/support/ProgramMessageBoxes.h"
#include "tests/support/TestEnv.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDateTime>
#include <QFile>
#include <QMessageBox>
#include <QPointer>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace pushpinsclose_test {

const char kChild[] = "ORVEL_PUSHPIN_CLIENT";
const char kFile[] = "ORVEL_PUSHPIN_FILE";
const char kResult[] = "ORVEL_PUSHPIN_RESULT";

MapText Text(const QString &text)
{
    const QByteArray bytes = text.toUtf8();
    return MapText(bytes.constData(), int(bytes.size()));
}

QStringList TextsIn(const QString &path)
{
    MapPushpinDatabase db;
    db.Load(Text(path), false);
    QStringList out;
    for (const MapPushpinRecord &r : db.records)
        out << QString::fromUtf8(r.text.c_str());
    out.sort();
    return out;
}

// One client: the program itself started again for this case alone, with
// the client's number, the shared file and the file to write what its boxes
// said to. Once it asks "Zapisać?" it leaves "<result>.asking" and waits for
// "<result>.go", which holds the moment (ms since the epoch) at which to
// answer. It runs only when started so.
TEST(PushpinsClose, OneClient)
{
    const QByteArray number = qgetenv(kChild);
    if (number.isEmpty())
        GTEST_SKIP() << "run by TwoClientsClosingAtOnceOnASlowDiskKeepBothPushpins";
    const QString path = QString::fromUtf8(qgetenv(kFile));
    const QString resultPath = QString::fromUtf8(qgetenv(kResult));
    qint64 answerAt = 0;

    TestEnv::RegistrySandbox sandbox;
    ASSERT_TRUE(WinRegistry::WriteString(ClientStartup::ClientKey, QStringLiteral("PushpinFile"), path));
    MapPushpinDatabase db;
    const TestEnv::KeptValue<MapPushpinDatabase *> installed(MapGlobalPushpinDatabase);
    MapGlobalPushpinDatabase = &db;
    const ProgramMessageBoxes boxes;
    QStringList seen;
    // Every box is answered: "Zapisać?" with "Tak" at its moment, any other
    // with its default button once it is read.
    QTimer poll;
    QPointer<QMessageBox> last;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        auto *box = qobject_cast<QMessageBox *>(QApplication::activeModalWidget());
        if (!box || !box->isVisible() || box == last)
            return;
        const bool question = box->standardButtons().testFlag(QMessageBox::Yes);
        if (question && answerAt == 0) {
            QFile asking(resultPath + QStringLiteral(".asking"));
            if (!asking.exists() && asking.open(QIODevice::WriteOnly))
                asking.close();
            QFile go(resultPath + QStringLiteral(".go"));
            if (!go.open(QIODevice::ReadOnly))
                return;
            answerAt = go.readAll().trimmed().toLongLong();
        }
        if (question && QDateTime::currentMSecsSinceEpoch() < answerAt)
            return;
        last = box;
        seen << QStringLiteral("%1|%2").arg(int(box->icon())).arg(box->text());
        // From the answer on the disk is slow: the push-pin file's save
        // meets the other client's on it.
        if (question)
            FileCallFaults::SlowFlush(600);
        if (QAbstractButton *button = box->button(question ? QMessageBox::Yes : QMessageBox::Ok))
            button->click();
        else
            box->reject();
    });
    poll.start(5);
    {
        SignInWindows signIn; // the login dialog is cancelled
        TCSGroupForm form;
        form.show();
        ASSERT_EQ(db.GetRecordCount(), 1);
        MapPushpinRecord added;
        added.lon = 21000000 + 1000 * number.toInt();
        added.lat = 52000000;
        added.text = Text(QStringLiteral("Klient %1").arg(QString::fromUtf8(number)));
        ASSERT_TRUE(db.Add(added));
        db.modified = true;
        EXPECT_TRUE(form.close());
        FileCallFaults::SlowFlush(0);
    }
    QFile result(resultPath);
    ASSERT_TRUE(result.open(QIODevice::WriteOnly));
    result.write(seen.join(QChar(0x1e)).toUtf8());
}

TEST(PushpinsClose, TwoClientsClosingAtOnceOnASlowDiskKeepBothPushpins)
{
    if (!qgetenv(kChild).isEmpty())
        GTEST_SKIP() << "a client";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("pinezki.xml"));
    {
        MapPushpinDatabase seed;
        MapPushpinRecord base;
        base.lon = 21000000;
        base.lat = 52000000;
        base.text = Text(QStringLiteral("Baza"));
        seed.Add(base);
        ASSERT_TRUE(seed.Save(Text(path)));
    }
    std::vector<std::unique_ptr<QProcess>> clients;
    for (int n = 1; n <= 2; ++n) {
        auto client = std::make_unique<QProcess>();
        QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
        env.insert(QString::fromLatin1(kChild), QString::number(n));
        env.insert(QString::fromLatin1(kFile), path);
        env.insert(QString::fromLatin1(kResult), dir.filePath(QStringLiteral("client%1").arg(n)));
        client->setProcessEnvironment(env);
        client->setProcessChannelMode(QProcess::MergedChannels);
        client->start(QCoreApplication::applicationFilePath(),
                      {QStringLiteral("--gtest_filter=PushpinsClose.OneClient")});
        ASSERT_TRUE(client->waitForStarted(10000));
        clients.push_back(std::move(client));
    }
    // Both ask; then the first answers "Tak" and the second 0.2 s later.
    const auto result = [&dir](int n) { return dir.filePath(QStringLiteral("client%1").arg(n)); };
    for (int waited = 0; !(QFile::exists(result(1) + ".asking") && QFile::exists(result(2) + ".asking")); waited += 50) {
        ASSERT_LT(waited, 90000) << "the clients did not both ask";
        for (const auto &client : clients)
            ASSERT_EQ(client->state(), QProcess::Running) << client->readAll().toStdString();
        QThread::msleep(50);
    }
    const qint64 answerAt = QDateTime::currentMSecsSinceEpoch() + 300;
    for (int n = 1; n <= 2; ++n) {
        QFile go(result(n) + ".go.new");
        ASSERT_TRUE(go.open(QIODevice::WriteOnly));
        go.write(QByteArray::number(answerAt + 200 * (n - 1)));
        go.close();
        ASSERT_TRUE(QFile::rename(go.fileName(), result(n) + ".go"));
    }
    for (int n = 1; n <= 2; ++n) {
        QProcess &client = *clients[size_t(n - 1)];
        ASSERT_TRUE(client.waitForFinished(90000)) << "client " << n;
        const QByteArray output = client.readAll();
        EXPECT_EQ(client.exitCode(), 0) << "client " << n << ":\n" << output.toStdString();
    }
    EXPECT_EQ(TextsIn(path), QStringList({QStringLiteral("Baza"), QStringLiteral("Klient 1"), QStringLiteral("Klient 2")}));
    // Each was asked; the one that saved second took in the other's push-pin
    // and said so; nobody was told of a failure.
    int told = 0;
    for (int n = 1; n <= 2; ++n) {
        QFile f(result(n));
        ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << "client " << n;
        const QStringList seen = QString::fromUtf8(f.readAll()).split(QChar(0x1e), Qt::SkipEmptyParts);
        ASSERT_FALSE(seen.isEmpty()) << "client " << n;
        EXPECT_TRUE(seen.front().endsWith(QStringLiteral("Zmodyfikowano obiekty użytkownika. Zapisać?")))
            << seen.front().toStdString();
        for (const QString &box : seen.mid(1)) {
            EXPECT_TRUE(box.startsWith(QStringLiteral("%1|").arg(int(QMessageBox::Information)))) << box.toStdString();
            if (box.contains(QStringLiteral("Obiekty dodane: 1, usunięte: 0, zmienione: 0.")))
                ++told;
        }
    }
    EXPECT_EQ(told, 1);
}

} // namespace pushpinsclose_test
