#pragma once

// The commands that move through the article list's threads, fold them and
// mark them; they act on the open list of the state handed to them and do
// nothing without one. Folding changes only what the list shows.
namespace news {

struct TNewsState;

// Folds or unfolds the focused thread (threads and references orders).
void ToggleThread(TNewsState& state);
// Folds every thread, or unfolds them all when all are folded.
void ToggleAllThreads(TNewsState& state);
// Focuses the first article of the next or previous thread.
void NextThread(TNewsState& state);
void PreviousThread(TNewsState& state);
// Focuses the next unread article after the focused one, across threads
// (a folded thread it lies in unfolds), from the top again after the last;
// with none left, offers to go on to the next group with unread articles.
void NextUnread(TNewsState& state);
// From the reading window: marks the article read, closes the window and
// reads the next unread one, or makes the offer as above.
void ReadNextUnread(TNewsState& state);
// Marks every article of the focused thread read and focuses the next one.
void MarkThreadRead(TNewsState& state);
// Marks read every article from the top of the list down to the focused
// one (a folded thread: all of it).
void MarkReadToHere(TNewsState& state);

}  // namespace news
