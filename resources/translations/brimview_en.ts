<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en" sourcelanguage="en">
<context>
    <name>ABOUT3</name>
    <message>
        <source>Brimview</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brimview Version 1.01</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Where the space</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>on your drives</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>has gone.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Application</name>
    <message>
        <source>Error code = %1. Continue?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Application Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Error</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BarDrawing</name>
    <message>
        <source>ROOT</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scale %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BarPrintout</name>
    <message>
        <source> - all directories, page %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>BarWindow</name>
    <message>
        <source>%1, %2 bars</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChangeColumn</name>
    <message>
        <source>Change</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 since %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>new</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scans cannot be compared</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the older scan cannot be read</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ChartRecordLimit</name>
    <message>
        <source>This tree file holds %1 directories; the chart shows the first %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>INFO</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DataArea</name>
    <message>
        <source>%1: %2, %3 directories</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>DriveDialog</name>
    <message>
        <source>%1 is a scan of another machine</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: it cannot be scanned here</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Drives</name>
    <message>
        <source>no drive letter is free for %1: C to Z are all in use</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 cannot be opened: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>(no path)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is not a directory: only a directory can be charted as a drive</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>EXCLUDEDDIRS</name>
    <message>
        <source>Excluded Directories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Add</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Remove</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ExclusionDialog</name>
    <message>
        <source>Directories and files left out of the scans of drive %1:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>New pattern</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileRows</name>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Modified</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Path</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FileTable</name>
    <message>
        <source>drive %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No scan of %1 is in the scan database.
Regen Tree scans the drive and records it.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The scan database cannot be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The newest scan of %1 holds no files.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FilesArea</name>
    <message>
        <source>Open Containing &amp;Folder</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2 files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size: %1, Path: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No file manager could open %1: the desktop has no program for folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>INFO</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FilesPrintout</name>
    <message>
        <source> - Largest Files of drive %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>FindBar</name>
    <message>
        <source>Find:</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Searching...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Not found</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continued from the top</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Continued from the bottom</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GROWTHSCANS</name>
    <message>
        <source>Growth Since</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Compare the newest scan with the scan of</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GaugeDrawing</name>
    <message>
        <source>Drive %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>F</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1  %2: another machine, its free space is not known here</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GaugeWindow</name>
    <message>
        <source>Drive %1 %2 free</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GrowthDialog</name>
    <message>
        <source>%1  %2 dirs  %3  %4 on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1  %2 dirs  %3 bytes  %4 on disk</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GrowthGraph</name>
    <message>
        <source>%1 bytes on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 growth since %2 to %3 (on disk)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 growth since %2 to %3 (apparent sizes)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Whole drive %1, %2, %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 directories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Growth %1 a day over %2 scans</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>; at that rate the drive is full about %1 (an estimate)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>new</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>    Scale %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No directory changed between the two scans.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GrowthPrintout</name>
    <message>
        <source>Growth since %1 to %2    page %3</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GrowthView</name>
    <message>
        <source>INFO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 has no scan to compare yet. Regen Tree scans it; scan it again later to see what changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The scans cannot be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 has one scan and no earlier one to compare it with. Regen Tree scans it; scan it again later to see what changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 has no scan earlier than the one shown to compare it with. Regen Tree scans it; scan it again later to see what changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 Growth since %2 on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 Growth since %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The scans cannot be compared: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>GrowthWindow</name>
    <message>
        <source>%1, %2, %3 bars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change: %1, Own change: %2, Path: %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Change: %1, Own change: %2, %3, Path: %4</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HeadingArea</name>
    <message>
        <source>Directory Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cum. Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subdirs</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 Directory</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>HelpWindow</name>
    <message>
        <source>Brimview Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&lt;h2&gt;Help is not available&lt;/h2&gt;&lt;p&gt;The help file &lt;b&gt;%1&lt;/b&gt; was not found. It was looked for in:&lt;/p&gt;&lt;p&gt;%2&lt;/p&gt;</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LiveDrive</name>
    <message>
        <source>%1 not watched: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 watched by process %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 watched by another process</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 starting to watch</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 live</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 partly live (%2 directory unwatched)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 partly live (%2 directories unwatched)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>LiveWatch</name>
    <message>
        <source>inotify cannot be used: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scan database cannot be read: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the drive&apos;s root %1 cannot be watched</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>fanotify speaks another version</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the drive&apos;s root %1 was removed</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the drive&apos;s root %1 was moved</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the file system of the drive&apos;s root %1 was unmounted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the drive&apos;s root %1 was removed, moved or unmounted</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>drive %1: is not mapped</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the drive&apos;s root %1 cannot be opened: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no complete scan of %1 to follow; scan it first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no complete scan of %1 to follow (%2); scan it first</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the tree file %1 is newer than the newest scan of %2 (a scan without the database); scan the drive again to watch it</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>watching failed: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>the scan database cannot be written: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>watching was ended</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>no directory for the watcher&apos;s lock (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>XDG_RUNTIME_DIR and HOME are unset</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MainFrame</name>
    <message>
        <source>Open Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 Largest 16 Directories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 Largest Cumulative Directories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tree Map (%1)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 All Directories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 Space Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 Largest Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Free Space by Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>INFO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is the drive&apos;s root: it cannot be moved to the trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 holds the drive&apos;s tree file: it cannot be moved to the trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has another file system mounted on it: it cannot be moved to the trash.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move %1 to the trash?

It holds %2 in %3 file.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move %1 to the trash?

It holds %2 in %3 files.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 is in the trash, but the drive&apos;s listing could not be brought up to date: %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>No file manager could open %1: the desktop has no program for folders.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The Change column belongs to the tree map: open one with Options &gt; Tree Map, then choose Change Column again.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This tree map lists the tree file, which holds no history to compare with. The Change column needs the drive&apos;s scans in the scan database: Regen Tree scans it; scan it again later to see what changed.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The drive&apos;s own tree file is not used, since another user could have written it: %1.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tree File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This scan is not recorded in the scan database: %1. Its tree file is written all the same.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The scan database %1 cannot be read: %2. Rename it aside and start a new one?</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 has no complete scan in %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>This option prints the ACTIVE Window. Currently no window is open.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Menu</name>
    <message>
        <source>&amp;File</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open &amp;Directory...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print &amp;Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Exit</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Window</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cascade</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Tile</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Arrange &amp;Icons</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Close &amp;all</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Options</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Pie Chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cum. Pie Chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Tree Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Regen Tree</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bar &amp;Graph</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Disk Gauges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Largest Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Space Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Gro&amp;wth...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Chang&amp;e Column...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>pri&amp;Nt</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Apparent Sizes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk &amp;Usage</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Largest &amp;First</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Sizes in &amp;KB, MB, GB</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files in Space &amp;Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tree File &amp;on the Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>E&amp;xcluded Directories...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Li&amp;ve Updates</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Data&amp;base...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Open in File Manager</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Copy Path</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>C&amp;hart This Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Rescan This Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Move to &amp;Trash</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help &amp;Index</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;About</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>MessageBox</name>
    <message>
        <source>&amp;Yes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;No</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>OK</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PieDrawing</name>
    <message>
        <source>Total Bytes Used</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PieSelection</name>
    <message>
        <source>ALL OTHER (%1)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>PieWindow</name>
    <message>
        <source>%1 is not in the drive&apos;s listing any more; the chart shows the whole drive.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>INFO</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 in %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2 slices</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 % of the pie, %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Printer</name>
    <message>
        <source>Printing</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printing &quot;%1&quot;
on %2</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Page %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print Setup</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The print job &quot;%1&quot; could not be started on %2.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Printer Error</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>The printer reported an error while printing &quot;%1&quot;.</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Printout</name>
    <message>
        <source>BRIM Bar Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brimview for Windows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> - sizes on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BRIM Gauge Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BRIM Growth Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BRIM Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BRIM Pie Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Brimview for Windows - sizes on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>BRIM Space Map Print</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Ribbon</name>
    <message>
        <source>Select Drive</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose the drive that the next view shows</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Pie Chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the drive&apos;s largest directories as a pie chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cum. Pie Chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the drive&apos;s largest directories with everything below them as a pie chart</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Tree Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>List the drive&apos;s directories as a tree with their sizes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Regen Tree</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Choose a drive, scan it again and show its tree map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Bar Graph</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show the drive&apos;s top-level directories as bars</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Disk Gauges</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Show how full each drive is</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print the active view (no view that prints is open)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Print the active view</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Help</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Open the help at its index</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1: %2</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>RunTime</name>
    <message>
        <source>Runtime error %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SCANDATABASE</name>
    <message>
        <source>Scan Database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ScanDatabaseDialog</name>
    <message>
        <source>The address holds a password, which the settings would keep in plain text. Leave it out and put it in ~/.pgpass instead.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Give the absolute path of a file, or a PostgreSQL address such as postgresql://HOST/DBNAME.</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scans are recorded in and read from this database. Leave it empty for your own file, or give postgresql://HOST/DBNAME to share one with other machines (its password in ~/.pgpass):</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan database</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Scan Database</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>Selection</name>
    <message>
        <source> bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Own: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cumulative: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subdirectories: %1</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SpaceMapLegend</name>
    <message>
        <source>and %1 more</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Shaded: one cushion per directory</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>SpaceMapWindow</name>
    <message>
        <source>%1 (files)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>unknown</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 byte</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 bytes</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>On disk: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1, %2 tiles</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Laying out the map ...</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>apparent sizes (the tree file holds no disk usage)</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>apparent size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Own files: %1 in %2 file</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Own files: %1 in %2 files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subdirectories: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Drive %1 Space Map, %2, scanned %3</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom &amp;In</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Zoom &amp;Out</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TextOutputWindow</name>
    <message>
        <source>(Inactive Brimview)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TreeMapWindow</name>
    <message>
        <source>The scans cannot be compared: %1</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>INFO</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>TreePrintout</name>
    <message>
        <source>Directory</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Cum. Size</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Files</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Subdirs</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>USEROPTS</name>
    <message>
        <source>Select Drive Letter</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Ok</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Select Drive</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>ViewTitle</name>
    <message>
        <source> on disk</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source> (apparent sizes: the tree file holds no disk usage)</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WAITMSG</name>
    <message>
        <source>Patience !!!!!</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Generating Tree Map</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Please Wait</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>&amp;Cancel</source>
        <translation type="unfinished"></translation>
    </message>
</context>
<context>
    <name>WaitProgress</name>
    <message>
        <source>%1 directory done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>%1 directories done</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>Past the last scan&apos;s %1 directories</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About %1 s left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About %1 min %2 s left</source>
        <translation type="unfinished"></translation>
    </message>
    <message>
        <source>About %1 h %2 min left</source>
        <translation type="unfinished"></translation>
    </message>
</context>
</TS>
