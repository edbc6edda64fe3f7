package org.stagekit.lib;

import java.util.ArrayList;
import java.util.List;

/**
 * A host sound class without playEffect and whose setMusicVolume throws: every effect is lost
 * with one log line, music volume calls are cleared, and everything else still arrives.
 */
public class StagekitSound {
    private static final List<String> calls = new ArrayList<>();

    public static void preloadEffect(String file) { record("preloadEffect"); }
    public static void stopEffect(int hostId) { record("stopEffect"); }
    public static void pauseEffect(int hostId) { record("pauseEffect"); }
    public static void resumeEffect(int hostId) { record("resumeEffect"); }
    public static void stopAllEffects() { record("stopAllEffects"); }
    public static void pauseAllEffects() { record("pauseAllEffects"); }
    public static void resumeAllEffects() { record("resumeAllEffects"); }
    public static void setEffectsVolume(float volume) { record("setEffectsVolume"); }
    public static void setEffectVolume(int hostId, float volume) { record("setEffectVolume"); }
    public static void playMusic(String file, boolean loop) { record("playMusic"); }
    public static void stopMusic() { record("stopMusic"); }
    public static void pauseMusic() { record("pauseMusic"); }
    public static void resumeMusic() { record("resumeMusic"); }
    public static void setMusicVolume(float volume) { throw new IllegalStateException("no mixer"); }

    public static synchronized List<String> calls() { return new ArrayList<>(calls); }
    public static synchronized void clear() { calls.clear(); }
    private static synchronized void record(String method) { calls.add(method + "()"); }
}
