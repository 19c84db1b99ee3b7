<?xml version="1.0" encoding="UTF-8"?>
<!-- Captions of the report stylesheets, language "pl". -->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">
  <xsl:variable name="t-period">Okres:</xsl:variable>
  <xsl:variable name="t-pushpins">Obiekty użytkownika</xsl:variable>
  <xsl:variable name="t-category">Kategoria</xsl:variable>
  <xsl:variable name="t-pushpin-name">Nazwa</xsl:variable>
  <xsl:variable name="t-comment">Opis</xsl:variable>
  <xsl:variable name="t-latitude">Szerokość</xsl:variable>
  <xsl:variable name="t-longitude">Długość</xsl:variable>
  <xsl:variable name="t-no-pushpins">Brak obiektów użytkownika.</xsl:variable>
  <xsl:variable name="t-none">Brak zdarzeń w okresie.</xsl:variable>
  <xsl:variable name="t-in">Wjazd</xsl:variable>
  <xsl:variable name="t-out">Wyjazd</xsl:variable>
  <xsl:variable name="t-object">Pojazd</xsl:variable>
  <xsl:variable name="t-driver">Kierowca</xsl:variable>
  <xsl:variable name="t-distance">Przebieg [km]</xsl:variable>
  <xsl:variable name="t-working-time">Czas pracy</xsl:variable>
  <xsl:variable name="t-fillings">Tankowania [l]</xsl:variable>
  <xsl:variable name="t-emptings">Spusty [l]</xsl:variable>
  <xsl:variable name="t-start-fuel">Paliwo na początku [l]</xsl:variable>
  <xsl:variable name="t-stop-fuel">Paliwo na końcu [l]</xsl:variable>
  <xsl:variable name="t-fuel-usage">Zużycie paliwa [l]</xsl:variable>
  <xsl:variable name="t-avg-usage">Średnie zużycie [l/100 km]</xsl:variable>
  <xsl:variable name="t-total">Razem</xsl:variable>
  <xsl:variable name="t-input-distance">Przebieg przy wejściu</xsl:variable>
  <xsl:variable name="t-input-time">Czas przy wejściu</xsl:variable>
  <xsl:variable name="t-inputs">Wejścia</xsl:variable>
  <xsl:variable name="t-input">Wejście</xsl:variable>
  <xsl:variable name="t-general">Raport zbiorczy</xsl:variable>
  <xsl:variable name="t-general-note-with">Zużycie paliwa obejmuje spusty.</xsl:variable>
  <xsl:variable name="t-general-note-without">Zużycie paliwa bez spustów.</xsl:variable>
  <xsl:variable name="t-drivers">Raport kierowców</xsl:variable>
  <xsl:variable name="t-days-full">Dzienne przebiegi - raport pełny</xsl:variable>
  <xsl:variable name="t-days-basic">Dzienne przebiegi</xsl:variable>
  <xsl:variable name="t-date">Data</xsl:variable>
  <xsl:variable name="t-start">Początek</xsl:variable>
  <xsl:variable name="t-stop">Koniec</xsl:variable>
  <xsl:variable name="t-private-distance">Przebieg prywatny [km]</xsl:variable>
  <xsl:variable name="t-out-distance">Poza trasą [km]</xsl:variable>
  <xsl:variable name="t-start-pos">Pozycja początkowa</xsl:variable>
  <xsl:variable name="t-stop-pos">Pozycja końcowa</xsl:variable>
  <xsl:variable name="t-fill">Tankowania</xsl:variable>
  <xsl:variable name="t-time">Czas</xsl:variable>
  <xsl:variable name="t-place">Miejsce</xsl:variable>
  <xsl:variable name="t-filling">Tankowanie [l]</xsl:variable>
  <xsl:variable name="t-empting">Spust [l]</xsl:variable>
  <xsl:variable name="t-vehicles">Dane pojazdów</xsl:variable>
  <xsl:variable name="t-hardware">Sprzęt</xsl:variable>
  <xsl:variable name="t-serial">Numer seryjny</xsl:variable>
  <xsl:variable name="t-version">Wersja</xsl:variable>
  <xsl:variable name="t-speed">Przekroczenia prędkości</xsl:variable>
  <xsl:variable name="t-speed-col">Prędkość [km/h]</xsl:variable>
  <xsl:variable name="t-points">Punkty docelowe - obiekty</xsl:variable>
  <xsl:variable name="t-point">Punkt</xsl:variable>
  <xsl:variable name="t-direction">Wjazd/wyjazd</xsl:variable>
  <xsl:variable name="t-private">Raport jazdy po godzinach</xsl:variable>
  <xsl:variable name="t-morning">Godziny prywatne kończą się (rano) o</xsl:variable>
  <xsl:variable name="t-evening">Godziny prywatne zaczynają się (po południu) o</xsl:variable>
  <xsl:variable name="t-correction">Korekta czasu [h]</xsl:variable>
  <xsl:variable name="t-only-holidays">Tylko przed i po wolnym dniu</xsl:variable>
  <xsl:variable name="t-holidays">Dni wolne</xsl:variable>
  <xsl:variable name="t-yes">tak</xsl:variable>
  <xsl:variable name="t-no">nie</xsl:variable>
  <xsl:variable name="t-p-distance">Przebieg prywatny [km]</xsl:variable>
  <xsl:variable name="t-p-working">Prywatny czas pracy</xsl:variable>
  <xsl:variable name="t-cars">Pojazdy</xsl:variable>
  <xsl:variable name="t-trips">Raport tras</xsl:variable>
  <xsl:variable name="t-to-time">Do czas:</xsl:variable>
  <xsl:variable name="t-to-place">Do miejsce:</xsl:variable>
  <xsl:variable name="t-duration">Czas</xsl:variable>
  <xsl:variable name="t-trip-distance">Dystans</xsl:variable>
  <xsl:variable name="t-avg-speed">V. średnie</xsl:variable>
  <xsl:variable name="t-trip-filling">Tankowanie</xsl:variable>
  <xsl:variable name="t-trip-empting">Ubytek paliwa</xsl:variable>
  <!-- Default names of the digital inputs 0 to 15 (the program's own). -->
  <xsl:template name="t-input-name">
    <xsl:param name="n"/>
    <xsl:choose>
      <xsl:when test="$n = 0">Napad</xsl:when>
      <xsl:when test="$n = 1">Mechaniczne</xsl:when>
      <xsl:when test="$n = 2">Wejście dod -</xsl:when>
      <xsl:when test="$n = 3">Wejście dod +</xsl:when>
      <xsl:when test="$n = 4">Zasilanie</xsl:when>
      <xsl:when test="$n = 5">Stacyjka</xsl:when>
      <xsl:when test="$n = 6">Silnik</xsl:when>
      <xsl:when test="$n = 7">Kidnaper</xsl:when>
      <xsl:when test="$n = 8">Przyczepa</xsl:when>
      <xsl:when test="$n = 9">Ładunek</xsl:when>
      <xsl:when test="$n = 10">Roaming</xsl:when>
      <xsl:when test="$n = 11">Jazda prywatna</xsl:when>
      <xsl:when test="$n = 12">Akumulator</xsl:when>
      <xsl:when test="$n = 13">Blokada</xsl:when>
      <xsl:when test="$n = 14">Kanał 1</xsl:when>
      <xsl:when test="$n = 15">Kanał 2</xsl:when>
    </xsl:choose>
  </xsl:template>
</xsl:stylesheet>
