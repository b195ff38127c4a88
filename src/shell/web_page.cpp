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
    // address goes to the app, which opens allowed links outside.
    connect(this, &QWebEnginePage::newWindowRequested, this, [this](QWebEngineNewWindowRequest& request) {
        const QUrl url = request.requestedUrl();
        if (!isAppUrl(url)) emit externalLinkRequested(url);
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
    showMessageBox(view ? view->window() : nullptr, message);
}

}  // namespace tunova::shell
