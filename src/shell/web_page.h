#pragma once
// The page's QWebEnginePage: keeps the view on the app's own origin, sends
// links elsewhere to the system's browser, and turns window.alert into a
// message box that does not hold up the script (a bounded number of them).

#include <QUrl>
#include <QWebEnginePage>

namespace tunova::shell {

class WebPage final : public QWebEnginePage {
    Q_OBJECT
public:
    WebPage(QWebEngineProfile* profile, QObject* parent = nullptr);

signals:
    // A link or window.open() pointing outside the app; the app decides
    // whether it may be opened in the system's browser.
    void externalLinkRequested(const QUrl& url);

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) override;
    void javaScriptAlert(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptConfirm(const QUrl& securityOrigin, const QString& message) override;
    bool javaScriptPrompt(const QUrl& securityOrigin, const QString& message, const QString& defaultValue,
                          QString* result) override;
};

}  // namespace tunova::shell
