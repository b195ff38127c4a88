#include "web_page.h"

#include "addresses.h"
#include "host_object.h"

#include <QLoggingCategory>
#include <QWebEngineView>

Q_LOGGING_CATEGORY(lcPage, "tunova.page")

namespace tunova::shell {

namespace {

// window.open() and target="_blank" ask for a new page; this one only
// catches the address it is sent to, hands it on, and goes away.
class LinkCatcher final : public QWebEnginePage {
public:
    LinkCatcher(QWebEngineProfile* profile, WebPage* owner) : QWebEnginePage(profile, owner), m_owner(owner) {}

protected:
    bool acceptNavigationRequest(const QUrl& url, NavigationType, bool isMainFrame) override {
        if (isMainFrame && !m_done) {
            m_done = true;
            if (!isAppUrl(url)) emit m_owner->externalLinkRequested(url);
            deleteLater();
        }
        return false;
    }

private:
    WebPage* m_owner;
    bool m_done = false;
};

}  // namespace

WebPage::WebPage(QWebEngineProfile* profile, QObject* parent) : QWebEnginePage(profile, parent) {
    // The page asks for nothing beyond what the origin already grants
    // (no camera, microphone, location, notifications).
    connect(this, &QWebEnginePage::featurePermissionRequested, this,
            [this](const QUrl& origin, Feature feature) {
                setFeaturePermission(origin, feature, PermissionDeniedByUser);
            });
}

bool WebPage::acceptNavigationRequest(const QUrl& url, NavigationType type, bool isMainFrame) {
    if (isAppUrl(url)) return true;
    if (isMainFrame && type == NavigationTypeLinkClicked) {
        emit externalLinkRequested(url);
    } else {
        qCInfo(lcPage) << "navigation away from the app refused:" << url.toString();
    }
    return false;
}

QWebEnginePage* WebPage::createWindow(WebWindowType) { return new LinkCatcher(profile(), this); }

void WebPage::javaScriptAlert(const QUrl&, const QString& message) {
    auto* view = QWebEngineView::forPage(this);
    showMessageBox(view ? view->window() : nullptr, message);
}

}  // namespace tunova::shell
