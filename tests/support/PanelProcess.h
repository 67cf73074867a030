#pragma once

#include "TestProcess.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

struct _XDisplay;

// A program of the build (or one named by its full path) started on the
// test's display with a private home.
struct Program {
    TestProcess process;
    QByteArray output;

    Program(const QString& name, const QStringList& arguments, const QProcessEnvironment& environment);
    ~Program();
    // What the program has printed so far.
    const QByteArray& printed();
    bool says(const QByteArray& line, int ms = 60000);
};

// A home of its own for the panel, with short box delays, and the display's
// environment pointed at it.
struct PrivateHome {
    QString home;
    QProcessEnvironment environment;

    explicit PrivateHome(const QProcessEnvironment& display);
    // The preferences file as the panel writes it (type-tagged JSON).
    void setPreferences(const QByteArray& json) const;
    QByteArray preferences() const;
    // A file of the home's Documents folder with the content.
    QString document(const QString& name, const QByteArray& content) const;
};

// Pressed on the drag source's file, carried up to the notch at the top
// centre of the 640-point screen, let go there; the server spaces the steps
// out, with room for a slow start of the drag and a slow answer of the panel.
void dragFileToNotch(_XDisplay* x);

// The screen's pixel there, white when it cannot be read.
unsigned long pixelAt(_XDisplay* x, int px, int py);
// Whether the pixel is not the white of the desktop (set white first with
// whiteDesktop): the dark panel shows there.
void whiteDesktop(_XDisplay* x);
bool panelShowsAt(_XDisplay* x, int px, int py);
