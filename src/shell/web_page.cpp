#include "web_page.h"

#include "addresses.h"
#include "host_object.h"

#include <QLoggingCategory>
#include <QWebEngineNewWindowRequest>
#include <QWebEngineView>

Q_LOGGING_CATEGORY(lcPage, "tunova.page")

namespace tunova::shell {

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // window.open() and target="_blank" never get a window of their own: the
    // address goes to the app, which opens allowed links outside. Only what
    // the user asked for by a click or a key goes out; a script's own
    // window.open() is dropped, as a browser's pop-up blocker drops it.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        const QUrl url = request.requestedUrl();
        if (isAppUrl(url)) return;
        if (!request.isUserInitiated()) {
            qCWarning(lcPage) << "window.open without a user's click refused:" << url.toString().left(200);
            return;
        }
        emit externalLinkRequested(url);
    });
    // The page asks for nothing beyond what the origin already grants
    // (no camera, microphone, location, notifications).
    connect(this, &QWebEnginePage::featurePermissionRequested, this, [this](const QUrl& origin, Feature feature) {
        setFeaturePermission(origin, feature, PermissionDeniedByUser);
    });
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (isAppUrl(url)) return true;
    if (isMainFrame && type == NavigationTypeLinkClicked) {
        emit externalLinkRequested(url);
    } else {
        qCWarning(lcPage) << "navigation away from the app refused:" << url.toString();
    }
    return false;
}

void WebPage::javaScriptAlert(const QUrl&, const QString& message) {
    auto* view = QWebEngineView::forPage(this);
    showPageMessageBox(view ? view->window() : nullptr, message);
}

// The page asks no questions in the engine's own dialogs (they would hold
// its script, and a loop of them the user): both are answered "no" at once.
bool WebPage::javaScriptConfirm(const QUrl&, const QString& message) {
    qCWarning(lcPage).noquote() << "confirm() answered no without a dialog:" << message.left(200);
    return false;
}

bool WebPage::javaScriptPrompt(const QUrl&, const QString& message, const QString&, QString*) {
    qCWarning(lcPage).noquote() << "prompt() answered no without a dialog:" << message.left(200);
    return false;
}

}  // namespace tunova::shell
