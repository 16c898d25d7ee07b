# The Qt headers that most widget sources read. Parsing them costs more than most of our widget
# files themselves, so the control library, the hosting layer and the widget suites each parse
# them once into a precompiled header. Only Qt's headers go in: a change to one of ours must not
# rebuild every widget source.
set(TSY_QT_PRECOMPILED_HEADERS
    <QApplication> <QImage> <QKeyEvent> <QLabel> <QLineEdit> <QMouseEvent> <QPainter>
    <QPalette> <QPixmap> <QPointer> <QWidget>)

# target_precompile_headers for `target`, in a form ccache can cache: clang stamps a precompiled
# header with the times of the files it read unless told not to, and ccache refuses such a header.
function(tsy_precompile_headers target)
    target_precompile_headers(${target} ${ARGN})
    if(CMAKE_CXX_COMPILER_ID MATCHES "Clang")
        target_compile_options(${target} PRIVATE "SHELL:-Xclang -fno-pch-timestamp")
    endif()
endfunction()
