// Keeps the library non-empty while the folder has no sources of its own.
namespace ravlok_placeholder {
int newsAnchor = 0;
}
