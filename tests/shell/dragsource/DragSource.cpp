// drag_source <path>...: a small window titled "drag source" that, pressed with the left button,
// drags the paths (as file URLs, as a file manager offers them) until the button comes up. It
// writes a line on its standard output when its window shows ("shown"), when a press starts a drag
// ("dragging": the pointer's moves from then on are the drag's), each time the target under the
// pointer takes or refuses the drag ("accepted" or "refused"), and when the drag ends ("dropped"
// when a target took the drop, else "ignored"). A later press starts another drag. It runs on
// until it is ended: the target asks for the dropped data after the drop, as its owner keeps it.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>

#include <cstdio>

namespace {

void say(const char* line) {
    std::printf("%s\n", line);
    std::fflush(stdout);
}

class Source : public QWidget {
public:
    explicit Source(QList<QUrl> urls) : urls(std::move(urls)) {
        setWindowTitle(QStringLiteral("drag source"));
        setFixedSize(120, 120);
    }

protected:
    void showEvent(QShowEvent*) override { say("shown"); }

    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() != Qt::LeftButton || dragging) return;
        dragging = true;
        auto* drag = new QDrag(this);
        auto* data = new QMimeData();
        data->setUrls(urls);
        drag->setMimeData(data);
        QObject::connect(drag, &QDrag::actionChanged,
                         [](Qt::DropAction action) { say(action == Qt::IgnoreAction ? "refused" : "accepted"); });
        say("dragging");
        const Qt::DropAction result = drag->exec(Qt::CopyAction | Qt::LinkAction, Qt::CopyAction);
        say(result == Qt::IgnoreAction ? "ignored" : "dropped");
        dragging = false;
    }

private:
    QList<QUrl> urls;
    bool dragging = false;
};

} // namespace

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QList<QUrl> urls;
    for (int i = 1; i < argc; ++i) urls << QUrl::fromLocalFile(QString::fromLocal8Bit(argv[i]));
    Source source(urls);
    source.show();
    return application.exec();
}
