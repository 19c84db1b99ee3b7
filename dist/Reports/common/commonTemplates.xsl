<?xml version="1.0" encoding="UTF-8"?>
<!--
  Shared templates of the report stylesheets: the page frame, the period line,
  header and data cells, number and duration cells, input names, striped rows
  and the direction arrow.
  Every reportNN.xsl imports this file and includes texts.xsl of its language
  folder, which holds the captions as variables (t-...).

  The output is plain HTML 4 (tables with border and bgcolor attributes), the
  subset the client's browser window renders and prints well.
-->
<xsl:stylesheet version="1.0" xmlns:xsl="http://www.w3.org/1999/XSL/Transform">

  <xsl:output method="html" encoding="UTF-8" indent="no"/>

  <!-- Colours of the reports. -->
  <xsl:variable name="c-header">#C0C0C0</xsl:variable>
  <xsl:variable name="c-odd">#FFFFFF</xsl:variable>
  <xsl:variable name="c-even">#EEF2F8</xsl:variable>
  <xsl:variable name="c-total">#DDE4EE</xsl:variable>
  <xsl:variable name="c-group">#4A6A96</xsl:variable>

  <!-- The folder of the stylesheets, taken from the report file's own
       stylesheet reference (folders separated by backslashes there). Images
       next to the stylesheets are found through it. -->
  <xsl:variable name="style-href">
    <xsl:variable name="pi" select="/processing-instruction('xml-stylesheet')"/>
    <xsl:value-of select="substring-before(substring-after($pi, 'href=&quot;'), '&quot;')"/>
  </xsl:variable>
  <xsl:variable name="style-folder">
    <xsl:call-template name="folder-of">
      <xsl:with-param name="path" select="translate($style-href, '\', '/')"/>
    </xsl:call-template>
  </xsl:variable>

  <!-- Everything of a path up to and including its last '/'. -->
  <xsl:template name="folder-of">
    <xsl:param name="path"/>
    <xsl:if test="contains($path, '/')">
      <xsl:value-of select="concat(substring-before($path, '/'), '/')"/>
      <xsl:call-template name="folder-of">
        <xsl:with-param name="path" select="substring-after($path, '/')"/>
      </xsl:call-template>
    </xsl:if>
  </xsl:template>

  <!-- The whole page: title, period (when the answer has one), content. -->
  <xsl:template name="page">
    <xsl:param name="title"/>
    <xsl:param name="content"/>
    <html>
      <head>
        <meta http-equiv="Content-Type" content="text/html; charset=UTF-8"/>
        <title><xsl:value-of select="$title"/></title>
      </head>
      <body bgcolor="#FFFFFF">
        <table width="100%" border="0" cellspacing="0" cellpadding="4">
          <tr>
            <td bgcolor="{$c-group}">
              <font color="#FFFFFF" size="+1"><b><xsl:value-of select="$title"/></b></font>
            </td>
          </tr>
        </table>
        <xsl:call-template name="period"/>
        <xsl:copy-of select="$content"/>
      </body>
    </html>
  </xsl:template>

  <xsl:template name="period">
    <xsl:if test="/REPORT/FROM or /REPORT/TO">
      <p>
        <b><xsl:value-of select="$t-period"/></b>
        <xsl:text> </xsl:text>
        <xsl:value-of select="/REPORT/FROM"/>
        <xsl:text> &#8211; </xsl:text>
        <xsl:value-of select="/REPORT/TO"/>
      </p>
    </xsl:if>
  </xsl:template>

  <!-- A table with the report's frame. -->
  <xsl:template name="table-attributes">
    <xsl:attribute name="border">1</xsl:attribute>
    <xsl:attribute name="cellspacing">0</xsl:attribute>
    <xsl:attribute name="cellpadding">3</xsl:attribute>
    <xsl:attribute name="width">100%</xsl:attribute>
  </xsl:template>

  <xsl:template name="th">
    <xsl:param name="text"/>
    <th bgcolor="{$c-header}" align="left" valign="top"><xsl:value-of select="$text"/></th>
  </xsl:template>

  <xsl:template name="td">
    <xsl:param name="value"/>
    <td valign="top"><xsl:value-of select="$value"/></td>
  </xsl:template>

  <!-- Numbers of an answer come with a decimal point or a decimal comma
       (the CSV exports read both); a figure computed from them reads each
       through translate(value, ',', '.'), as number() knows only the point. -->
  <!-- A computed figure handed on as text: every digit that counts, never
       an exponent. -->
  <xsl:variable name="exact">0.##########</xsl:variable>

  <!-- A number as the server sent it, right-aligned, its decimal comma
       shown as the point computed figures have; an empty value shows as a
       dash. -->
  <xsl:template name="num">
    <xsl:param name="value"/>
    <td align="right" valign="top">
      <xsl:choose>
        <xsl:when test="string-length(normalize-space($value)) = 0">&#8211;</xsl:when>
        <xsl:when test="contains($value, ',') and string(number(translate($value, ',', '.'))) != 'NaN'">
          <xsl:value-of select="normalize-space(translate($value, ',', '.'))"/>
        </xsl:when>
        <xsl:otherwise><xsl:value-of select="$value"/></xsl:otherwise>
      </xsl:choose>
    </td>
  </xsl:template>

  <!-- A computed number, with one decimal place unless a format is given;
       what is no number (an empty or missing value, a division by zero)
       shows as a dash. -->
  <xsl:template name="num1">
    <xsl:param name="value"/>
    <xsl:param name="format" select="'0.0'"/>
    <xsl:variable name="n" select="number(translate($value, ',', '.'))"/>
    <td align="right" valign="top">
      <xsl:choose>
        <xsl:when test="string($n) = 'NaN' or string($n) = 'Infinity' or string($n) = '-Infinity'">&#8211;</xsl:when>
        <xsl:otherwise><xsl:value-of select="format-number($n, $format)"/></xsl:otherwise>
      </xsl:choose>
    </td>
  </xsl:template>

  <!-- The sum of the numbers of a set of elements, each with a decimal
       point or a decimal comma; an empty value (blanks at most) counts as 0:
       NaN when one of them is a text that is no number, as sum() gives. Halves are summed apart, so the templates nest as deep as the
       logarithm of the count. Each part is written through format-number,
       which never writes an exponent (a number's own text has one below
       0.00001, and number() reads no exponent). -->
  <xsl:template name="sum">
    <xsl:param name="nodes"/>
    <xsl:variable name="count" select="count($nodes)"/>
    <xsl:choose>
      <xsl:when test="$count = 0">0</xsl:when>
      <xsl:when test="$count = 1 and string-length(normalize-space($nodes)) = 0">0</xsl:when>
      <xsl:when test="$count = 1"><xsl:value-of select="format-number(number(translate($nodes, ',', '.')), $exact)"/></xsl:when>
      <xsl:otherwise>
        <xsl:variable name="half" select="floor($count div 2)"/>
        <xsl:variable name="first">
          <xsl:call-template name="sum"><xsl:with-param name="nodes" select="$nodes[position() &lt;= $half]"/></xsl:call-template>
        </xsl:variable>
        <xsl:variable name="rest">
          <xsl:call-template name="sum"><xsl:with-param name="nodes" select="$nodes[position() &gt; $half]"/></xsl:call-template>
        </xsl:variable>
        <xsl:value-of select="format-number(number($first) + number($rest), $exact)"/>
      </xsl:otherwise>
    </xsl:choose>
  </xsl:template>

  <!-- A duration in the form the server gives working times in, h:mm:ss
       (the hours run past a day: 270:40:00). A plain number is a count of
       seconds and is written so; any other text (a time already written as
       h:mm:ss) stands as it is; an empty value shows as a dash. -->
  <xsl:template name="duration">
    <xsl:param name="value"/>
    <td valign="top">
      <xsl:choose>
        <xsl:when test="string-length(normalize-space($value)) = 0">&#8211;</xsl:when>
        <xsl:when test="string(number(translate($value, ',', '.'))) = 'NaN'"><xsl:value-of select="$value"/></xsl:when>
        <xsl:otherwise>
          <xsl:variable name="s" select="round(number(translate($value, ',', '.')))"/>
          <xsl:variable name="a" select="$s * (1 - 2 * ($s &lt; 0))"/>
          <xsl:if test="$s &lt; 0">-</xsl:if>
          <xsl:value-of select="floor($a div 3600)"/>
          <xsl:text>:</xsl:text>
          <xsl:value-of select="format-number(floor($a mod 3600 div 60), '00')"/>
          <xsl:text>:</xsl:text>
          <xsl:value-of select="format-number($a mod 60, '00')"/>
        </xsl:otherwise>
      </xsl:choose>
    </td>
  </xsl:template>

  <!-- The name of digital input n of a vehicle: its own name when it has
       one, else the input's default name of the language (texts.xsl), else
       the number. -->
  <xsl:template name="input-name">
    <xsl:param name="n"/>
    <xsl:param name="own"/>
    <td valign="top">
      <xsl:choose>
        <xsl:when test="string-length(normalize-space($own)) != 0"><xsl:value-of select="$own"/></xsl:when>
        <xsl:otherwise>
          <xsl:variable name="default">
            <xsl:call-template name="t-input-name"><xsl:with-param name="n" select="$n"/></xsl:call-template>
          </xsl:variable>
          <xsl:choose>
            <xsl:when test="string-length($default) != 0"><xsl:value-of select="$default"/></xsl:when>
            <xsl:otherwise><xsl:value-of select="$n"/></xsl:otherwise>
          </xsl:choose>
        </xsl:otherwise>
      </xsl:choose>
    </td>
  </xsl:template>

  <!-- Background of a data row by its position (striped rows). -->
  <xsl:template name="stripe">
    <xsl:param name="position" select="position()"/>
    <xsl:attribute name="bgcolor">
      <xsl:choose>
        <xsl:when test="$position mod 2 = 0"><xsl:value-of select="$c-even"/></xsl:when>
        <xsl:otherwise><xsl:value-of select="$c-odd"/></xsl:otherwise>
      </xsl:choose>
    </xsl:attribute>
  </xsl:template>

  <!-- The heading of one object's or driver's block. -->
  <xsl:template name="group-heading">
    <xsl:param name="text"/>
    <h3><font color="{$c-group}"><xsl:value-of select="$text"/></font></h3>
  </xsl:template>

  <!-- The entry or exit arrow of a destination-point event. -->
  <xsl:template name="direction">
    <xsl:param name="distance"/>
    <td valign="top">
      <img src="{$style-folder}arrow.gif" width="12" height="12" alt=""/>
      <xsl:text> </xsl:text>
      <xsl:choose>
        <xsl:when test="string-length($distance) &gt;= 2 and starts-with($distance, '-')">
          <xsl:value-of select="$t-in"/>
        </xsl:when>
        <xsl:otherwise><xsl:value-of select="$t-out"/></xsl:otherwise>
      </xsl:choose>
    </td>
  </xsl:template>

  <!-- A line saying that a block has no entries. -->
  <xsl:template name="none-row">
    <xsl:param name="columns"/>
    <tr><td colspan="{$columns}"><i><xsl:value-of select="$t-none"/></i></td></tr>
  </xsl:template>

</xsl:stylesheet>
