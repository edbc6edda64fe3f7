package org.stagekit.lib;

import java.util.ArrayList;
import java.util.List;

/**
 * A host sound class that answers playEffect with ids no host may give: 0 for the title's jingle,
 * -1 for the play button's sound, and increasing ids for the others. It counts those answers.
 */
public class StagekitSound {
    public static final String ZERO = "bramblewick.mp3", NEGATIVE = "particle 1.mp3";
    private static final List<String> calls = new ArrayList<>();
    private static int nextId = 1, refused = 0;

    public static synchronized int playEffect(String file, boolean loop) {
        calls.add("playEffect(\"" + file + "\")");
        if (file.equals(ZERO)) { refused++; return 0; }
        if (file.equals(NEGATIVE)) { refused++; return -1; }
        return nextId++;
    }
    public static void preloadEffect(String file) {}
    public static void stopEffect(int hostId) { record("stopEffect(" + hostId + ")"); }
    public static void pauseEffect(int hostId) { record("pauseEffect(" + hostId + ")"); }
    public static void resumeEffect(int hostId) { record("resumeEffect(" + hostId + ")"); }
    public static void stopAllEffects() {}
    public static void pauseAllEffects() {}
    public static void resumeAllEffects() {}
    public static void setEffectsVolume(float volume) {}
    public static void setEffectVolume(int hostId, float volume) { record("setEffectVolume(" + hostId + ")"); }
    public static void playMusic(String file, boolean loop) {}
    public static void stopMusic() {}
    public static void pauseMusic() {}
    public static void resumeMusic() {}
    public static void setMusicVolume(float volume) {}

    public static synchronized int refused() { return refused; }
    public static synchronized List<String> calls() { return new ArrayList<>(calls); }
    public static synchronized void clear() { calls.clear(); }
    private static synchronized void record(String call) { calls.add(call); }
}
