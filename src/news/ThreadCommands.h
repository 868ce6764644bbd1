#pragma once

// The commands that move through the article list's threads, fold them and
// mark them; they act on news::Reading's open list and do nothing without
// one. Folding changes only what the list shows.
namespace news {

// Folds or unfolds the focused thread (threads and references orders).
void ToggleThread();
// Folds every thread, or unfolds them all when all are folded.
void ToggleAllThreads();
// Focuses the first article of the next or previous thread.
void NextThread();
void PreviousThread();
// Focuses the next unread article after the focused one, across threads
// (a folded thread it lies in unfolds), from the top again after the last;
// with none left, offers to go on to the next group with unread articles.
void NextUnread();
// From the reading window: marks the article read, closes the window and
// reads the next unread one, or makes the offer as above.
void ReadNextUnread();
// Marks every article of the focused thread read and focuses the next one.
void MarkThreadRead();
// Marks read every article from the top of the list down to the focused
// one (a folded thread: all of it).
void MarkReadToHere();

}  // namespace news
