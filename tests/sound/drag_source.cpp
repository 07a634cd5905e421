// A window of another program from which a file is dragged with the mouse, by a real
// drag and drop of the window system. It prints how the drop ended ("copied" when the
// target took it) and stays open, keeping the focus it has.
#include <QApplication>
#include <QDrag>
#include <QMimeData>
#include <QMouseEvent>
#include <QUrl>
#include <QWidget>
#include <cstdio>

namespace {

class Source final : public QWidget {
  public:
    explicit Source(QUrl url) : url_(std::move(url)) {
        setWindowTitle(QStringLiteral("zilvart-drag-source"));
        resize(200, 150);
        move(600, 20);
    }

  protected:
    void mousePressEvent(QMouseEvent*) override {
        auto* mime = new QMimeData;
        mime->setUrls({url_});
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction done = drag->exec(Qt::CopyAction);
        std::printf("%s\n", done == Qt::CopyAction ? "copied" : "refused");
        std::fflush(stdout);
    }

  private:
    QUrl url_;
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc != 2) return 2;
    Source source(QUrl::fromLocalFile(QString::fromLocal8Bit(argv[1])));
    source.show();
    return app.exec();
}
