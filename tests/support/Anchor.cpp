// Keeps the support library non-empty.
namespace ravlok_testsupport {
int Anchor = 0;
}
