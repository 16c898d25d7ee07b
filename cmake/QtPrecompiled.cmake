# The Qt headers that most widget sources read. Parsing them costs more than most of our widget
# files themselves, so the control library, the hosting layer and the widget suites each parse
# them once into a precompiled header. Only Qt's headers go in: a change to one of ours must not
# rebuild every widget source.
set(TSY_QT_PRECOMPILED_HEADERS
    <QApplication> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent> <QPainter>
    <QPalette> <QPixmap> <QPointer> <QWidget>)
