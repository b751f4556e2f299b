// The sound player of a Qt process, on Qt Multimedia.
#include "platform/qt/qt_sound_player.h"

#include <memory>

#include <QAudioDevice>
#include <QCoreApplication>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QMediaDevices>
#include <QPointer>
#include <QSoundEffect>
#include <QThread>
#include <QTimer>
#include <QUrl>

namespace platform {
namespace {

// Longest wait for one sound: an output that never reports the end must not hold the caller.
constexpr int kLongestWaitMs = 30000;

// The QPointer clears itself when its effect is deleted, so a sound that has ended reads as null
// here. There is no lock: playSoundWithQt gets this far only on the application's thread.
QPointer<QSoundEffect>& playing()
{
    static QPointer<QSoundEffect> effect;
    return effect;
}

// An empty URL stands for a sound that is not there. Without a module, the name is taken as a file
// path.
QUrl sourceOf(const SoundRequest& request)
{
    if (request.module.empty()) {
        const QFileInfo file(QString::fromStdString(request.name));
        return file.isFile() && file.isReadable() ? QUrl::fromLocalFile(file.absoluteFilePath()) : QUrl();
    }
    const QString path = QString::fromStdString(soundResourcePath(request.module, request.name));
    // QFile knows a resource as ":/a.wav" and QUrl as "qrc:/a.wav", so the prefix is enough.
    return QFile::exists(path) ? QUrl(QStringLiteral("qrc") + path) : QUrl();
}

}  // namespace

bool playSoundWithQt(const SoundRequest& request)
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || QThread::currentThread() != app->thread())
        return false;
    const QUrl source = sourceOf(request);
    if (source.isEmpty())
        return false;
    const QAudioDevice output = QMediaDevices::defaultAudioOutput();
    if (output.isNull())
        return false;
    // A call still waiting for the stopped sound returns true once that effect is destroyed, since
    // no error was noted.
    if (QSoundEffect* previous = playing()) {
        previous->stop();
        previous->deleteLater();
    }
    auto* effect = new QSoundEffect(output, app);
    playing() = effect;
    // The effect lets go of itself when it has played or cannot be played.
    auto failed = std::make_shared<bool>(false);
    QObject::connect(effect, &QSoundEffect::playingChanged, effect, [effect] {
        if (!effect->isPlaying())
            effect->deleteLater();
    });
    QObject::connect(effect, &QSoundEffect::statusChanged, effect, [effect, failed] {
        if (effect->status() == QSoundEffect::Error) {
            *failed = true;
            effect->deleteLater();
        }
    });
    // Connected first, the handlers also see a status change made while the source is being set.
    effect->setSource(source);
    effect->play();
    // Here true means only that play was asked for; a later decoding error goes unreported.
    if (!request.wait)
        return true;
    QPointer<QSoundEffect> watched(effect);
    QEventLoop loop;
    QObject::connect(effect, &QObject::destroyed, &loop, &QEventLoop::quit);
    // With the loop as its context, the timer is dropped if the sound ends sooner.
    QTimer::singleShot(kLongestWaitMs, &loop, &QEventLoop::quit);
    loop.exec();
    if (watched) {
        watched->stop();
        watched->deleteLater();
        return false;
    }
    // The effect is already destroyed, so its outcome is read from the flag shared with the
    // handler.
    return !*failed;
}

void installQtSoundPlayer()
{
    setSoundHook(playSoundWithQt);
}

}  // namespace platform

// The header's declaration gives this C linkage, so the exported name stays unmangled.
bool ztPlaySoundWithQt(const platform::SoundRequest& request)
{
    return platform::playSoundWithQt(request);
}
