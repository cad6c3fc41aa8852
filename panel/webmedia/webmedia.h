#pragma once
// The real engines of the media-player and web-browser elements: Qt Multimedia and Qt
// WebEngine. Only the main program links this library; everything else sees the elements
// without an engine.

// Before the application object exists: the browser engine's process flags. Under root the
// engine's sandbox cannot start, so it runs without it (and without GPU); for any other user
// nothing is changed.
void WebMedienVorbereiten();
// Installs the engine factories of the elements (after the application object exists).
void RegisterWebMedien();
