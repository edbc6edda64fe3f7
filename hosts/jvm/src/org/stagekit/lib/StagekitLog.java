package org.stagekit.lib;

import java.util.ArrayList;
import java.util.List;

/**
 * The host's log sink: the library hands over every log line with its level (Android's log
 * priorities: 3 debug, 4 info, 5 warn, 6 error) and its module tag ("jni", "audio"; "game" for
 * the game's own lines). On a phone this is android.util.Log.println(level, tag, text). This host
 * keeps the lines, in arrival order, as "level tag text".
 */
public class StagekitLog {
    private static final int MAX_LINES = 100_000;
    private static final List<String> lines = new ArrayList<>();
    private static final List<String> threads = new ArrayList<>();

    public static void write(int level, String tag, String text) {
        synchronized (lines) {
            if (lines.size() >= MAX_LINES) return;
            lines.add(level + " " + tag + " " + text);
            threads.add(Thread.currentThread().getName());
        }
    }

    /** The name of the thread each line arrived on, in the same order as lines(). */
    public static List<String> threads() {
        synchronized (lines) {
            return new ArrayList<>(threads);
        }
    }

    public static List<String> lines() {
        synchronized (lines) {
            return new ArrayList<>(lines);
        }
    }

    public static void clear() {
        synchronized (lines) {
            lines.clear();
            threads.clear();
        }
    }
}
