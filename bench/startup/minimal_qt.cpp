// The yardstick of the start-up benchmark: the least a Qt 6 program does to
// put one window on the screen. It ends as soon as the window is first
// painted.
#include <QApplication>
#include <QPainter>
#include <QTimer>
#include <QWidget>

#include <stdio.h>

class Window : public QWidget {
 protected:
  void paintEvent(QPaintEvent *) override
  {
    QPainter p(this);
    p.fillRect(rect(), Qt::white);
    if (!done_) {
      done_ = true;
      fprintf(stderr, "minimal: first draw\n");
      QTimer::singleShot(0, qApp, &QApplication::quit);
    }
  }

 private:
  bool done_ = false;
};

int main(int argc, char **argv)
{
  QApplication app(argc, argv);
  Window w;
  w.resize(800, 600);
  w.show();
  return app.exec();
}
