package org.stagekit.lib;

import java.util.ArrayList;
import java.util.List;

/** A host log sink that throws on its third line: the library must switch it off, once. */
public class StagekitLog {
    private static final List<String> lines = new ArrayList<>();

    public static synchronized void write(int level, String tag, String text) {
        if (lines.size() == 2) throw new IllegalStateException("log buffer gone");
        lines.add(level + " " + tag + " " + text);
    }

    public static synchronized List<String> lines() { return new ArrayList<>(lines); }
    public static synchronized List<String> threads() { return new ArrayList<>(); }
    public static synchronized void clear() { lines.clear(); }
}
