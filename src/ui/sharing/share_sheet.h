#pragma once

#include "quick/abp_mark_bloc_object.h"
#include "sharing/share_util.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <memory>

#include <QtQml/qqmlregistration.h>

namespace orvel {

class AbpMarkBloc;


// The model of the share dialog: what is shared (subject, text, link) and the
// actions on it. A share fills it when its short link is known; until then it is
// busy. When several shares are started on one sheet, the latest one is shown.
// Destroying the sheet while a share is pending is safe: the share finishes
// without it.
class ShareSheet : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY changed)
    Q_PROPERTY(QString subject READ subject NOTIFY changed)
    Q_PROPERTY(QString text READ text NOTIFY changed)
    Q_PROPERTY(QString link READ link NOTIFY changed)
    // "image://qr/" + the percent-encoded link, for an Image; "" without a link.
    Q_PROPERTY(QString qrSource READ qrSource NOTIFY changed)
    // Set from QML (MyApp.abpMarkBloc) so song shares send their mark.
    Q_PROPERTY(orvel::AbpMarkBlocObject *marks READ marks WRITE setMarks NOTIFY marksChanged)
public:
    explicit ShareSheet(QObject *parent = nullptr);
    ~ShareSheet() override;

    [[nodiscard]] bool busy() const { return m_busy; }
    [[nodiscard]] QString subject() const { return m_content.subject; }
    [[nodiscard]] QString text() const { return m_content.text; }
    [[nodiscard]] QString link() const { return m_content.link; }
    [[nodiscard]] QString qrSource() const;
    [[nodiscard]] const ShareContent &content() const { return m_content; }

    [[nodiscard]] AbpMarkBlocObject *marks() const { return m_marks; }
    void setMarks(AbpMarkBlocObject *marks);

    // Clipboard.
    Q_INVOKABLE void copyLink();
    Q_INVOKABLE void copyAll();
    // Opens a mail with the subject and the text through the URL launcher.
    Q_INVOKABLE void sendMail();
    // "mailto:?subject=...&body=..." (line breaks as CR LF).
    [[nodiscard]] static QString mailAddress(const ShareContent &content);

    // Share operations that fill this sheet and toast through toastRequested.
    Q_INVOKABLE void shareApp();
    Q_INVOKABLE void sharePage(const QString &title, const QString &description, const QString &pageUrl);
    // The share button: marks is used for the song's share mark (the marks
    // property when null).
    void share(ShareRequest request, std::shared_ptr<AbpMarkBloc> marks = {});

    // Called by the share operations: a share starts (busy, content cleared)
    // and returns its ticket; present/fail settle it unless a later share has
    // started on this sheet since.
    int begin();
    void present(int ticket, const ShareContent &content);
    void fail(int ticket, const QString &message);

signals:
    void changed();
    void marksChanged();
    // The share could not be made (the invitation without a short link).
    void failed(const QString &message);
    void toastRequested(const QString &text, int durationMs);

private:
    ShareTarget target();

    ShareContent m_content;
    bool m_busy = false;
    int m_ticket = 0;
    QPointer<AbpMarkBlocObject> m_marks;
};

} // namespace orvel
